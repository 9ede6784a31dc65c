// Text records on files: the lines that write_free and write_fixed make,
// and what read_free and read_fixed take from a file.
#include "test_records_support.hpp"

#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <vector>

namespace {

using namespace records_test;

std::string blanks(std::size_t n) { return std::string(n, ' '); }
const std::string one = "   1.00000000000000     ";  // 1.0 in its 24 columns

// Splits on newlines with getline, so the newline that ends the last record leaves no empty last
// element and only the line contents are compared.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Each helper closes its File before file_text reads the file back, so the whole written record is
// on disk when it is compared.
class TextRecords : public InTempDir {
protected:
    // The bytes of one free-form record, written to a fresh file.
    std::string free_record(std::initializer_list<rec::Item> items) {
        rec::File f;
        rec::open_file(f, "out.txt");
        rec::write_free(f, items);
        rec::close_file(f);
        return file_text("out.txt");
    }
    std::string fixed_record(const rec::Layout& layout,
                             std::initializer_list<rec::Item> items) {
        rec::File f;
        rec::open_file(f, "out.txt");
        rec::write_fixed(f, layout, items);
        rec::close_file(f);
        return file_text("out.txt");
    }
    // A file of the given text, opened for reading.
    rec::File input(const std::string& text) {
        write_text("in.txt", text);
        rec::File f;
        rec::open_file(f, "in.txt");
        return f;
    }
};

// A text item starts with one blank, also at the start of a line, and follows a number with no
// other separator. An integer takes 12 columns. So the first record is 4 + 12 + 5 + 12 + 8 = 41
// columns plus the newline. The timing record is 32 columns of text plus one 24-column double, 56
// in all.
TEST_F(TextRecords, WorkedFreeFormRecords) {
    const std::string alive = free_record({"Pr ", 0, " of ", 4, " alive."});
    EXPECT_EQ(alive, " Pr " + blanks(11) + "0" + " " + " of " + blanks(11) + "4" +
                         " " + " alive.\n");
    EXPECT_EQ(alive.size(), 41u + 1);

    const std::string timing = free_record({"time spent in simulation loop: ", 6000.0});
    EXPECT_EQ(timing, " time spent in simulation loop: " + blanks(3) +
                          "6000.00000000000" + blanks(5) + "\n");
    EXPECT_EQ(timing.size(), 56u + 1);

    EXPECT_EQ(free_record({4}), blanks(11) + "4\n");
    // Two texts in a row share one leading blank, and two doubles sit back to back with no
    // separator.
    EXPECT_EQ(free_record({"a", "b"}), " ab\n");
    EXPECT_EQ(free_record({2.5, -1000.0}),
              blanks(3) + "2.50000000000000" + blanks(5) + blanks(2) +
                  "-1000.00000000000" + blanks(5) + "\n");
    EXPECT_EQ(free_record({"knew = ", 1234, " period = ", 0.5}),
              " knew = " + blanks(8) + "1234" + " " + " period = " + blanks(2) +
                  "0.500000000000000" + blanks(5) + "\n");
}

// Three 24-column values use 72 of the 80 columns and a fourth does not fit. So 400 values make
// 133 full lines (399 values) and a last line with one value.
TEST_F(TextRecords, FourHundredValuesFillOneHundredThirtyFourLines) {
    const std::vector<double> row(400, 1.0);
    const auto lines = lines_of(free_record({rec::Item(row.data(), row.size())}));
    ASSERT_EQ(lines.size(), 134u);
    for (std::size_t k = 0; k < 133; ++k) ASSERT_EQ(lines[k], one + one + one) << k;
    EXPECT_EQ(lines[133], one);
}

struct WrapCase {
    const char* name;
    std::function<void(rec::File&)> write;
    std::vector<std::string> lines;
};

// The line holds 80 columns. An integer after 72 columns needs 84 and wraps. " abcdefg" is 8
// columns and ends exactly at column 80, while " abcdefgh" needs 81 and moves to a new line,
// keeping its leading blank. A 24-column double after that 9-column text fits on the same line.
TEST_F(TextRecords, ItemsThatDoNotFitStartTheNextLine) {
    const std::string four = blanks(11) + "4";
    static const std::string x79(79, 'x');
    const std::vector<WrapCase> cases = {
        {"integer after 72 columns",
         [](rec::File& f) { rec::write_free(f, {1.0, 1.0, 1.0, 4}); },
         {one + one + one, four}},
        {"text that fills column 80",
         [](rec::File& f) { rec::write_free(f, {1.0, 1.0, 1.0, "abcdefg"}); },
         {one + one + one + " abcdefg"}},
        {"text one column too long",
         [](rec::File& f) { rec::write_free(f, {1.0, 1.0, 1.0, "abcdefgh"}); },
         {one + one + one, " abcdefgh"}},
        {"text after a text", [](rec::File& f) { rec::write_free(f, {x79, "ab"}); },
         {" " + x79, " ab"}},
        {"six integers and a text",
         [](rec::File& f) { rec::write_free(f, {4, 4, 4, 4, 4, 4, "abcdefg"}); },
         {four + four + four + four + four + four + " abcdefg"}},
        {"number after a wrapped text",
         [](rec::File& f) { rec::write_free(f, {1.0, 1.0, 1.0, "abcdefgh", 1.0}); },
         {one + one + one, " abcdefgh" + one}},
    };
    // Each case writes out.txt again through the same open, write, close steps as free_record.
    for (const WrapCase& c : cases) {
        rec::File f;
        rec::open_file(f, "out.txt");
        c.write(f);
        rec::close_file(f);
        EXPECT_EQ(lines_of(file_text("out.txt")), c.lines) << c.name;
    }
}

// The lines show each layout's field widths. section_record uses 21-column E fields, and
// event_line uses a 10-column text, two 10-column E fields and an 8-column integer. In event_line,
// 100000000 needs 9 digits and becomes asterisks, and the exponent -119 drops its letter.
TEST_F(TextRecords, WorkedFixedFormatLines) {
    EXPECT_EQ(fixed_record(rec::section_energy_record, {1.0, 0.5, 123456.789, "0"}),
              " 0.1000000000000D+01 0.5000000000000D+00 0.1234567890000D+06 0\n");
    EXPECT_EQ(fixed_record(rec::section_record, {1.0, -2.5e-7, 123456.789}),
              "  0.1000000000000E+01 -0.2500000000000E-06  0.1234567890000E+06\n");
    EXPECT_EQ(fixed_record(rec::event_line, {"north", 1.0, -2.5e-7, 1234}),
              "     north 0.100E+01-0.250E-06    1234\n");
    EXPECT_EQ(fixed_record(rec::event_line, {"south", 0.0, 1.5e-120, 100000000}),
              "     south 0.000E+00 0.150-119********\n");
}

// One read_free call takes what it needs and drops the rest of that line. So the 7 after the comma
// is lost, and the empty second line is skipped.
TEST_F(TextRecords, RunParameterFileReadsOneValuePerStatement) {
    rec::File f = input("  1.5  some words\n\n  -1000.0, 7\n3 and more\n");
    double alpha = 0.0, shear = 0.0;
    int ntime = 0;
    rec::read_free(f, {alpha});
    rec::read_free(f, {shear});
    rec::read_free(f, {ntime});
    EXPECT_EQ(alpha, 1.5);
    EXPECT_EQ(shear, -1000.0);
    EXPECT_EQ(ntime, 3);
    rec::close_file(f);
}

// Each number is on its own line, so every call starts fresh. D or d works as an exponent letter,
// a point may lead or trail, and a comma ends the value ("4.0,9" gives 4.0).
TEST_F(TextRecords, FreeFormNumberForms) {
    const std::vector<std::pair<std::string, double>> cases = {
        {"1.5", 1.5},     {"-1000.0", -1000.0}, {"2.5E-03", 2.5e-3}, {"1.5D0", 1.5},
        {"3", 3.0},       {"+7.25e+2", 725.0},  {".5", 0.5},        {"5.", 5.0},
        {"1.5d-1", 0.15}, {"0.1", 0.1},         {"4.0,9", 4.0},     {"-0.0015", -0.0015},
        {"2.0112823915730848e-05", 2.0112823915730848e-05}};
    std::string text;
    for (const auto& c : cases) text += c.first + "\n";
    rec::File f = input(text);
    for (const auto& c : cases) {
        double v = -99.0;
        rec::read_free(f, {v});
        EXPECT_EQ(v, c.second) << c.first;
    }
}

// A number too small for a double is the nearest double, zero or a
// subnormal, also under denormals-are-zero.
TEST_F(TextRecords, NumbersBelowTheDoubleRangeReadAsTheNearestDouble) {
    // memcmp compares the bits. This keeps -0.0 apart from 0.0, and keeps a subnormal apart from
    // zero when denormals-are-zero would make == treat them as equal. 2e-324 is below half of
    // denorm_min (about 4.94e-324) and rounds to -0.0, while 3e-324 rounds up to denorm_min.
    const double tiny = std::numeric_limits<double>::denorm_min();
    const std::vector<std::pair<std::string, double>> cases = {
        {"1e-400", 0.0},
        {"-2e-324", -0.0},  // below half the smallest subnormal
        {"3e-324", tiny},
        {"4.9406564584124654D-324", tiny},
        {"-2.2250738585072009e-308", -2.2250738585072009e-308},
    };
    std::string text;
    for (const auto& c : cases) text += c.first + "\n";
    for (const bool daz : {false, true}) {
        std::optional<DenormalsAreZero> mode;
        if (daz) mode.emplace();
        // input rewrites in.txt, so each mode reads the same text from its first line.
        rec::File f = input(text);
        for (const auto& c : cases) {
            double v = -99.0;
            rec::read_free(f, {v});
            EXPECT_EQ(std::memcmp(&v, &c.second, sizeof v), 0) << c.first << " daz " << daz;
        }
        rec::close_file(f);
    }
}

TEST_F(TextRecords, OneStatementTakesValuesAcrossLines) {
    rec::File f = input("1, 2.5 \n\n 3\n-2147483648 2147483647 rest\n4 5 6\n7\n");
    int a = 0, b = 0, c = 0;
    double x = 0.0, y = 0.0;
    rec::read_free(f, {a, x, y});
    EXPECT_EQ(a, 1);
    EXPECT_EQ(x, 2.5);
    EXPECT_EQ(y, 3.0);
    rec::read_free(f, {b, c});
    EXPECT_EQ(b, -2147483647 - 1);
    EXPECT_EQ(c, 2147483647);
    double v[4] = {};
    rec::read_free(f, {rec::Target(v, 4)});
    EXPECT_EQ(v[0], 4.0);
    EXPECT_EQ(v[3], 7.0);
}

// A boundary matrix field of 20 columns.
std::string field(const std::string& s) { return blanks(20 - s.size()) + s; }

// integer picks an int target instead of a double, and status is the expected exit code.
struct BadInput {
    const char* name;
    const char* text;
    bool integer;
    int status;
};

// The body runs in a child process. std::exit(0) is reached only if read_free returns, and then
// the expected status does not match. "1.5-3" is refused for having no exponent letter, and a line
// with only a comma gives no value, so that input reaches end of file.
TEST_F(TextRecords, UnreadableOrMissingValuesEndTheProcess) {
    const std::vector<BadInput> cases = {
        {"point in an integer", "3.0\n", true, read_status},
        {"integer overflow", "2147483648\n", true, read_status},
        {"word for a number", "abc\n", false, read_status},
        {"exponent without letter", "1.5-3\n", false, read_status},
        {"exponent without digits", "1.5e\n", false, read_status},
        {"empty file", "", false, eof_status},
        {"only empty lines", "\n  \n,\n", true, eof_status},
    };
    for (const BadInput& c : cases) {
        EXPECT_EXIT(
            {
                rec::File f = input(c.text);
                int i = 0;
                double d = 0.0;
                if (c.integer) rec::read_free(f, {i});
                else rec::read_free(f, {d});
                std::exit(0);
            },
            testing::ExitedWithCode(c.status), failure_line(c.status, full("in.txt")))
            << c.name;
    }
}


// The failure line says where the text stands and shows it as it stands,
// control characters escaped, after the file's path.
TEST_F(TextRecords, ReadFailuresNameTheLineAndTheText) {
    struct Case {
        const char* name;
        std::string text;
        enum { real, integer, matrix } reader;
        std::string reason;
    };
    const std::string four = field("1.") + field("2.") + field("3.") + field("4.") + "\n";
    // The control-character literal is split after \x01 because a C++ hex escape would otherwise
    // also take the 5. The carriage return stays part of the token and is shown escaped.
    const std::vector<Case> cases = {
        {"carriage return", "2.5\r\n", Case::real, R"(line 1: cannot read "2.5\r" as a number)"},
        {"control character", "\n 1\x01" "5\n", Case::real,
         R"(line 2: cannot read "1\x015" as a number)"},
        {"beyond double precision", "\n\n  1e999 rest\n", Case::real,
         R"(line 3: cannot read "1e999" as a number: beyond the range of double precision)"},
        {"negative beyond double precision", "-1.0D+309\n", Case::real,
         R"(line 1: cannot read "-1.0D+309" as a number: beyond the range of double precision)"},
        {"beyond 32 bits", "\n-2147483649\n", Case::integer,
         R"(line 2: cannot read "-2147483649" as an integer: beyond the range of 32-bit integers)"},
        {"matrix field", four + field("1.") + field("0.00x0000000000D+00") + "\n", Case::matrix,
         R"(line 2, columns 21-40: cannot read "0.00x0000000000D+00" as a number)"},
        {"matrix field beyond double precision", field("0.1D+400") + "\n", Case::matrix,
         "line 1, columns 1-20: cannot read \"0.1D+400\" as a number: "
         "beyond the range of double precision"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                rec::File f = input(c.text);
                int i = 0;
                double v[8];
                if (c.reader == Case::integer) rec::read_free(f, {i});
                else if (c.reader == Case::real) rec::read_free(f, {v[0]});
                else rec::read_fixed(f, rec::boundary_matrix_line, v, 8);
                std::exit(0);
            },
            testing::ExitedWithCode(read_status),
            failure_line(read_status, full("in.txt")) + literal(": " + c.reason))
            << c.name;
    }
}

// A field without a point has 13 implied decimals: "1" gives 1e-13 and "12" gives 1.2e-12.
// "0.5d+01" sits in the second field's first columns, and the line's two missing fields read as
// zero. Blanks inside a field are dropped ("1 .5 E+ 0 1" gives 15), and "99999" after column 80 is
// ignored. "-3D-2" gives -3e-13 × 1e-2.
TEST_F(TextRecords, BoundaryMatrixFields) {
    rec::File f = input(
        // as an exponent field with 13 digits writes them
        " 0.1000000000000D+01-0.2500000000000D-06 0.1234567890000D+06 0.1500000000000-119\n"
        // a short line: missing fields are zero
        + field("1") + "0.5d+01\n"
        // no point, blanks inside a field, exponent after a bare sign,
        // and characters after column 80
        + field("1234567890123456") + "  1 .5 E+ 0 1       " + field("-0.15-119") +
        field("12") + "99999\n"
        + field("-3D-2") + field("+5.E2") + field("") + field("  -4.5e-1") + "\n");
    double v[16];
    rec::read_fixed(f, rec::boundary_matrix_line, v, 16);
    const double expected[16] = {1.0,     -2.5e-7, 123456.789, 1.5e-120,
                                 1e-13,   5.0,     0.0,        0.0,
                                 123.4567890123456, 15.0, -1.5e-120, 1.2e-12,
                                 -3e-15,  500.0,   0.0,        -0.45};
    for (int k = 0; k < 16; ++k) EXPECT_EQ(v[k], expected[k]) << "value " << k;
}

TEST_F(TextRecords, BoundaryMatrixReadTakesFourValuesALine) {
    rec::File f = input(field("1.") + field("2.") + field("3.") + field("4.") + "\n" +
                        field("5.") + field("6.") + field("7.") + field("8.") + "\n" +
                        field("9.") + "\n");
    double a[6], b[1];
    rec::read_fixed(f, rec::boundary_matrix_line, a, 6);
    rec::read_fixed(f, rec::boundary_matrix_line, b, 1);
    EXPECT_EQ(a[5], 6.0);
    EXPECT_EQ(b[0], 9.0);  // the rest of the second line is not read
}

// "1.2.3" has two points and "1.5e" has no exponent digits. Eight values need two lines, and the
// one short line supplies only four (1 and three zeros), so the second read reaches end of file.
TEST_F(TextRecords, BadOrMissingBoundaryMatrixLines) {
    const std::vector<std::pair<std::string, int>> cases = {
        {field("1.2.3") + "\n", read_status},
        {field("abc") + "\n", read_status},
        {field("1.5e") + "\n", read_status},
        {field("1.") + "\n", eof_status},  // a short line still gives four values
    };

    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                rec::File f = input(c.first);
                double v[8];
                rec::read_fixed(f, rec::boundary_matrix_line, v, 8);
                std::exit(0);
            },
            testing::ExitedWithCode(c.second), failure_line(c.second, full("in.txt")))
            << c.first;
    }
}

TEST_F(TextRecords, FullBoundaryMatrixIsReadQuickly) {
    const std::size_t n = 320000;
    std::string text;
    text.reserve(n * 20 + n / 4);
    std::vector<double> expected(n);
    // A fixed seed gives the same values on every run.
    std::srand(7);
    char buf[32];
    for (std::size_t k = 0; k < n; ++k) {
        const double x = (std::rand() - RAND_MAX / 2) * 1e-9 * std::pow(10.0, int(k % 41) - 20);
        // A 20-column field holds at most 19 characters for a signed two-digit exponent. The size
        // check below confirms each line came out as four fields plus a newline, 81 bytes.
        std::snprintf(buf, sizeof buf, "%20.12E", x);
        text += buf;
        // The expected value is parsed by strtod from the very text written, so exact equality
        // checks that read_fixed rounds the same way.
        expected[k] = std::strtod(buf, nullptr);
        if (k % 4 == 3) text += '\n';
    }
    ASSERT_EQ(text.size(), 80000u * 81);
    rec::File f = input(text);
    std::vector<double> bound(n);
    // Only the read_fixed call is timed, not the building or writing of the 80000-line file.
    const auto start = std::chrono::steady_clock::now();
    rec::read_fixed(f, rec::boundary_matrix_line, bound.data(), n);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(bound, expected);
    EXPECT_LT(took.count(), 1.0);
}

}  // namespace

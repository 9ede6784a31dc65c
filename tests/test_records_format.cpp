// The texts of single numbers: free-form fields of 24 and 12 columns,
// fixed-format exponent and integer fields.
#include "test_records_support.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace {

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// A fixed-point field: right-justified in 19 columns, then 5 blanks.
std::string fixed_point(const std::string& s) { return blanks(19 - int(s.size())) + s + blanks(5); }
// An exponent-form field: right-justified in 24 columns.
std::string exponent_form(const std::string& s) { return blanks(24 - int(s.size())) + s; }

struct DoubleCase {
    double value;
    std::string text;
};

class FreeDouble : public testing::TestWithParam<DoubleCase> {};

TEST_P(FreeDouble, HasItsTwentyFourColumns) {
    const std::string got = rec::free_double(GetParam().value);
    EXPECT_EQ(got, GetParam().text) << "value " << GetParam().value;
    EXPECT_EQ(got.size(), 24u);
}

INSTANTIATE_TEST_SUITE_P(
    WorkedValues, FreeDouble,
    testing::Values(
        DoubleCase{1.0, "   1.00000000000000     "},
        DoubleCase{0.1, "  0.100000000000000     "},
        DoubleCase{6000.0, "   6000.00000000000     "},
        DoubleCase{-0.5, " -0.500000000000000     "},
        DoubleCase{0.5, "  0.500000000000000     "},
        DoubleCase{2.5, fixed_point("2.50000000000000")},
        DoubleCase{-1000.0, fixed_point("-1000.00000000000")},
        DoubleCase{3.14159265358979323846, fixed_point("3.14159265358979")},
        DoubleCase{1.0e14, "   100000000000000.     "},
        DoubleCase{1.0e15, "  1.000000000000000E+015"},
        DoubleCase{-1.0e15, exponent_form("-1.000000000000000E+015")},
        DoubleCase{2.0112823915730848e-05, "  2.011282391573085E-005"},
        DoubleCase{0.0, "  0.000000000000000E+000"},
        DoubleCase{-2.5e-7, exponent_form("-2.500000000000000E-007")},
        DoubleCase{1.5e-120, exponent_form("1.500000000000000E-120")},
        DoubleCase{1.0e300, exponent_form("1.000000000000000E+300")}));

// Around the two limits of the fixed-point form, where the rounding to 15
// digits decides the form and the exponent form shows 16 digits.
INSTANTIATE_TEST_SUITE_P(
    RoundingLimits, FreeDouble,
    testing::Values(
        // just below 0.1, rounds up to 0.1 at 15 digits
        DoubleCase{0.09999999999999999, fixed_point("0.100000000000000")},
        // just below 0.1, stays below at 15 digits; the double is
        // 0.099999999999999894528..., so 16 digits end in 89
        DoubleCase{0.0999999999999999, exponent_form("9.999999999999989E-002")},
        DoubleCase{-0.0999999999999999, exponent_form("-9.999999999999989E-002")},
        // just below 1e15, stays below at 15 digits
        DoubleCase{999999999999999.0, fixed_point("999999999999999.")},
        DoubleCase{-999999999999999.0, fixed_point("-999999999999999.")},
        // just below 1e15, rounds up to 1e15 at 15 digits
        DoubleCase{999999999999999.5, exponent_form("9.999999999999995E+014")}));

TEST(FreeInteger, RightJustifiedInTwelveColumns) {
    EXPECT_EQ(rec::free_integer(0), blanks(11) + "0");
    EXPECT_EQ(rec::free_integer(4), blanks(11) + "4");
    EXPECT_EQ(rec::free_integer(-1234), blanks(7) + "-1234");
    EXPECT_EQ(rec::free_integer(-2147483647 - 1), " -2147483648");
}

struct ExponentCase {
    double value;
    int width, digits;
    char letter;
    std::string text;
};

class ExponentField : public testing::TestWithParam<ExponentCase> {};

TEST_P(ExponentField, IsZeroPointDigitsAndExponent) {
    const ExponentCase& c = GetParam();
    EXPECT_EQ(rec::exponent_field(c.value, c.width, c.digits, c.letter), c.text)
        << "value " << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExponentField,
    testing::Values(
        ExponentCase{1.0, 20, 13, 'D', " 0.1000000000000D+01"},
        ExponentCase{-1.0, 20, 13, 'D', "-0.1000000000000D+01"},
        ExponentCase{0.5, 20, 13, 'D', " 0.5000000000000D+00"},
        ExponentCase{123456.789, 20, 13, 'D', " 0.1234567890000D+06"},
        ExponentCase{-2.5e-7, 21, 13, 'E', " -0.2500000000000E-06"},
        ExponentCase{1.0, 10, 3, 'E', " 0.100E+01"},
        ExponentCase{-2.5e-7, 10, 3, 'E', "-0.250E-06"},
        // rounding carries into a new leading digit
        ExponentCase{0.99996, 10, 3, 'E', " 0.100E+01"},
        // exponents of three digits drop the letter
        ExponentCase{1.5e-120, 20, 13, 'D', " 0.1500000000000-119"},
        ExponentCase{1.5e-120, 10, 3, 'E', " 0.150-119"},
        ExponentCase{-1.5e-120, 10, 3, 'E', "-0.150-119"},
        ExponentCase{1.0e99, 10, 3, 'E', " 0.100+100"},
        ExponentCase{1.0e98, 10, 3, 'E', " 0.100E+99"},
        ExponentCase{0.0, 10, 3, 'E', " 0.000E+00"},
        ExponentCase{0.0, 20, 13, 'D', " 0.0000000000000D+00"}));

TEST(IntegerField, RightJustifiedOrAsterisks) {
    EXPECT_EQ(rec::integer_field(1234, 8), "    1234");
    EXPECT_EQ(rec::integer_field(99999999, 8), "99999999");
    EXPECT_EQ(rec::integer_field(-1234567, 8), "-1234567");
    EXPECT_EQ(rec::integer_field(100000000, 8), "********");
    EXPECT_EQ(rec::integer_field(-12345678, 8), "********");
}

// Subnormals are values of their own, also under denormals-are-zero, where
// they compare equal to zero; a negative zero is written as zero.
TEST(Subnormals, AreWrittenFromTheirBits) {
    struct Case {
        double value;
        std::string free, d20, e10;
    };
    const double tiny = std::numeric_limits<double>::denorm_min();  // 4.9406564584124654e-324
    const double largest = 2.2250738585072009e-308;                 // below the smallest normal
    const Case cases[] = {
        {tiny, "  4.940656458412465E-324", " 0.4940656458412-323", " 0.494-323"},
        {-tiny, " -4.940656458412465E-324", "-0.4940656458412-323", "-0.494-323"},
        {largest, "  2.225073858507201E-308", " 0.2225073858507-307", " 0.223-307"},
        {-0.0, "  0.000000000000000E+000", " 0.0000000000000D+00", " 0.000E+00"},
    };
    for (const bool daz : {false, true}) {
        std::optional<records_test::DenormalsAreZero> mode;
        if (daz) mode.emplace();
        for (const Case& c : cases) {
            EXPECT_EQ(rec::free_double(c.value), c.free) << c.free << " daz " << daz;
            EXPECT_EQ(rec::exponent_field(c.value, 20, 13, 'D'), c.d20) << c.free;
            EXPECT_EQ(rec::exponent_field(c.value, 10, 3, 'E'), c.e10) << c.free;
        }
    }
}

TEST(NonFiniteValues, KeepTheirFieldWidths) {
    for (double v : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        EXPECT_EQ(rec::free_double(v).size(), 24u);
        EXPECT_EQ(rec::exponent_field(v, 10, 3, 'E').size(), 10u);
    }
}

}  // namespace

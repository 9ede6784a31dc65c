// Start-up, refusal and failure paths of whole pelmox jobs, and the
// messages they write, run by run as a user would start them.
#include "records.hpp"
#include "run_fixture.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>

using namespace runs;
using rec::free_double;
using rec::free_integer;

namespace {

std::string alive(int rank, int n) {
    return " Pr " + free_integer(rank) + "  of " + free_integer(n) + "  alive.";
}

// Lines of a stream as a multiset: lines of different processes interleave.
std::map<std::string, int> counted(const std::string& text) {
    std::map<std::string, int> m;
    for (const auto& l : lines_of(text)) ++m[l];
    return m;
}

double field_at(const Case& c, const std::string& file, int i, int j) {
    const auto v = restart_values(c.at(file));
    const std::size_t offset = file == "pminus.bin" ? 1 : 0;  // time first
    return v.at(offset + (i - 1) + 101 * (j - 1));
}

// Puts one value of a restart file's field in place.
void set_restart_value(const Case& c, const std::string& file, int i, int j, double v) {
    std::string bytes = file_text(c.at(file));
    const std::size_t head = file == "pminus.bin" ? 4 + 8 + 4 + 4 : 4;  // time first
    std::memcpy(&bytes[head + 8 * ((i - 1) + 101 * (j - 1))], &v, sizeof v);
    write_text(c.at(file), bytes);
}

class StartUp : public testing::TestWithParam<int> {};

// A run without steps: the whole sequence of messages on both streams.
TEST_P(StartUp, MessagesOfARunWithoutSteps) {
    const int n = GetParam();
    Case c = make_case("startup" + std::to_string(n),
                       "--alpha 2.5 --shear -1000.0 --ntime 0 --time0 12.0");
    const Result r = run_pelmox(c.run(), n);
    ASSERT_EQ(r.status, 0) << r.err;

    const auto out = lines_of(r.out);
    ASSERT_EQ(out.size(), 14u) << r.out;
    EXPECT_EQ(out[0], "   2.50000000000000       -1000.00000000000     ");
    EXPECT_EQ(out[1], "   3.14159265358979     ");
    // ETOR line: label, value, the second label and the current T(10,10)
    EXPECT_EQ(out[2].size(), 70u);
    EXPECT_EQ(out[2].substr(0, 8), " ETOR = ");
    EXPECT_EQ(out[2].substr(32, 14), "  TPLUS(10,10)");
    EXPECT_EQ(out[2].substr(46), free_double(field_at(c, "tzero.bin", 10, 10)));
    EXPECT_EQ(out[3], " TMINUS(10,10)= " +
                          free_double(field_at(c, "tminus.bin", 10, 10)));
    EXPECT_EQ(out[4], " first call to parity");
    EXPECT_EQ(out[5].size(), 76u);
    EXPECT_EQ(out[5].substr(0, 15), " Initial parity");
    EXPECT_EQ(out[5].substr(39, 13), " Initial rp2t");
    EXPECT_EQ(out[6].size(), 76u);
    EXPECT_EQ(out[6].substr(0, 15), " Initial energy");
    EXPECT_EQ(out[6].substr(39), " Initial time" + free_double(12.0));
    EXPECT_EQ(out[7], " end of first call to parity");
    EXPECT_EQ(out[8].substr(0, 32), " time spent in simulation loop: ");
    EXPECT_EQ(out[8].size(), 56u);
    EXPECT_EQ(out[9], " routine time: " + free_double(0.0));
    EXPECT_EQ(out[10], " poincare time: " + free_double(0.0));
    EXPECT_EQ(out[11], " end of time-loop");
    EXPECT_EQ(out[12], " end of write-statements");
    EXPECT_EQ(out[13], " end of program");

    const char* allocated = n == 2   ? " Allocated global for two processors"
                            : n == 4 ? " Allocated global for four processors"
                                     : " Allocated global for eight processors";
    std::map<std::string, int> expected;
    for (int rank = 0; rank < n; ++rank) {
        ++expected[alive(rank, n)];
        ++expected[" Pr " + free_integer(rank) + "  MPI library finalized"];
    }
    expected[" Before allocation of any dynamic arrays"] = n;
    expected[free_integer(n)] = n;
    expected[allocated] = n;
    EXPECT_EQ(counted(r.err), expected) << r.err;
}

INSTANTIATE_TEST_SUITE_P(ProcessCounts, StartUp, testing::Values(2, 4, 8));

// The restart state read at start is written back byte for byte when the
// run makes no step (NTIME zero or negative); pbound.dat holds rows 99 and 100 in 268 lines.
TEST(EndOfRun, RunWithoutStepsRewritesTheRestartStateUnchanged) {
    Case c = make_case("nosteps", "--ntime 0 --time0 12.0");
    // T(10,10) at both levels: the smallest subnormal, positive and
    // negative, which the run keeps as it is and reports as itself.
    set_restart_value(c, "tzero.bin", 10, 10, std::numeric_limits<double>::denorm_min());
    set_restart_value(c, "tminus.bin", 10, 10, -std::numeric_limits<double>::denorm_min());
    std::map<std::string, std::string> before;
    for (const auto& f : restart_files) before[f] = file_text(c.at(f));
    write_text(c.at("pbound.dat"), std::string(50000, 'x') + "\n");

    for (int ntime : {0, -5}) {  // no step either way
        set_ntime(c, ntime);
        const Result r = run_pelmox(c.run(), 4);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(" routine time:   0.000000000000000E+000"),
                  std::string::npos);
        EXPECT_NE(r.out.find(" TPLUS(10,10)  4.940656458412465E-324\n"), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find(" TMINUS(10,10)=  -4.940656458412465E-324\n"), std::string::npos)
            << r.out;
        for (const auto& f : restart_files)
            EXPECT_TRUE(file_text(c.at(f)) == before[f]) << f << " changed";
    }
    EXPECT_FALSE(fs::exists(c.at("pminus.bin.new")));

    const auto lines = lines_of(file_text(c.at("pbound.dat")));
    ASSERT_EQ(lines.size(), 268u);
    const auto pzero = restart_values(c.at("pzero.bin"));
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const bool last = k == 133 || k == 267;
        EXPECT_EQ(lines[k].size(), last ? 24u : 72u) << "line " << k + 1;
    }
    // first and last values of each record
    EXPECT_EQ(lines[0].substr(0, 24), free_double(pzero[98]));
    EXPECT_EQ(lines[133], free_double(pzero[98 + 101 * 399]));
    EXPECT_EQ(lines[134].substr(0, 24), free_double(pzero[99]));
    EXPECT_EQ(lines[267], free_double(pzero[99 + 101 * 399]));
}

// Any process count but 2, 4 and 8 is refused by every process, after the
// initial report, with a status that tells scripts the run did not happen.
TEST(ProcessCount, UnsupportedCountsAreRefusedWithAFailureStatus) {
    Case c = make_case("unsupported", "--ntime 1");
    std::map<std::string, std::string> before;
    for (const auto& f : restart_files) before[f] = file_text(c.at(f));
    for (int n : {1, 3}) {
        const Result r = run_pelmox(c.run(), n);
        EXPECT_NE(r.status, 0) << n << " processes";
        const auto err = counted(r.err);
        EXPECT_EQ(err.count(" Unsupported number of processors! Use 2, 4 or 8")
                      ? err.at(" Unsupported number of processors! Use 2, 4 or 8")
                      : 0,
                  n)
            << r.err;
        EXPECT_NE(r.out.find(" end of first call to parity"), std::string::npos);
        EXPECT_EQ(r.out.find("end of program"), std::string::npos);
    }
    for (const auto& f : restart_files)
        EXPECT_TRUE(file_text(c.at(f)) == before[f]) << f << " changed";
}

// Failures at start-up end the whole job quickly, with a message naming
// the file by its full path and a failure status.
struct StartFailure {
    const char* name;
    void (*damage)(const Case&);
    const char* file;    // the file the message must name, from the case dir
    const char* reason;  // what the message says after the file's path
};

const StartFailure start_failures[] = {
    {"missing_parameters",
     [](const Case& c) { fs::remove(c.at("npelmox.inp")); }, "run/npelmox.inp", ""},
    {"parameter_not_a_number",
     [](const Case& c) { write_text(c.at("npelmox.inp"), "2.5\nabc\n3\n"); },
     "run/npelmox.inp", R"(: line 2: cannot read "abc" as a number)"},
    // read as infinity, it would fill the restart state with NaN
    {"alpha_beyond_double_range",
     [](const Case& c) { write_text(c.at("npelmox.inp"), " 1e999\n-1000.0\n1\n"); },
     "run/npelmox.inp",
     R"(: line 1: cannot read "1e999" as a number: beyond the range of double precision)"},
    {"short_boundary_matrix",
     [](const Case& c) {
         const fs::path p = c.dir / "NormalRun" / "wudra.txt";
         write_text(p, file_text(p).substr(0, 81 * 1000));
     },
     "NormalRun/wudra.txt", ""},
    {"short_restart_record",
     [](const Case& c) { fs::resize_file(c.at("tzero.bin"), 1000); },
     "run/tzero.bin", ""},
    {"missing_restart_file",
     [](const Case& c) { fs::remove(c.at("pzero.bin")); }, "run/pzero.bin", ""},
};

class StartFailures : public testing::TestWithParam<StartFailure> {};

TEST_P(StartFailures, EndTheJobWithAMessageNamingTheFile) {
    const StartFailure& f = GetParam();
    Case c = make_case(std::string("fail_") + f.name, "--ntime 1");
    f.damage(c);
    std::map<std::string, std::string> before;
    for (const auto& name : restart_files) before[name] = file_text(c.at(name));
    const Result r = run_pelmox(c.run(), 4);
    EXPECT_NE(r.status, 0);
    EXPECT_LT(r.seconds, 60.0) << "the job must not hang";
    const std::string full = fs::weakly_canonical(c.dir / f.file).string();
    EXPECT_NE(r.err.find(full + f.reason), std::string::npos)
        << "expected " << full + f.reason << " in:\n" << r.err;
    EXPECT_EQ(r.out.find("end of program"), std::string::npos);
    for (const auto& name : restart_files)
        EXPECT_TRUE(file_text(c.at(name)) == before[name]) << name << " changed";
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, StartFailures, testing::ValuesIn(start_failures),
    [](const testing::TestParamInfo<StartFailure>& i) { return i.param.name; });

// In an empty working directory beside an empty NormalRun, process 0
// creates all nine files empty and fails at the first read.
TEST(StartFailures, EmptyWorkingDirectoryCreatesTheNineFiles) {
    const fs::path dir = scratch("empty");
    fs::create_directories(dir / "NormalRun");
    fs::create_directories(dir / "run");
    const Result r = run_pelmox(dir / "run", 2);
    EXPECT_NE(r.status, 0);
    for (const char* name :
         {"pminus.bin", "pzero.bin", "npelmox.inp", "tminus.bin", "tzero.bin",
          "pbound.dat", "esymmn.dat", "esymms.dat"}) {
        ASSERT_TRUE(fs::exists(dir / "run" / name)) << name;
        EXPECT_EQ(fs::file_size(dir / "run" / name), 0u) << name;
    }
    EXPECT_EQ(fs::file_size(dir / "NormalRun" / "wudra.txt"), 0u);
    EXPECT_NE(r.err.find((fs::weakly_canonical(dir / "run") / "npelmox.inp")
                             .string()),
              std::string::npos)
        << r.err;
}

// Without the directory NormalRun the third open fails; the files after it
// are never created.
TEST(StartFailures, MissingNormalRunFailsAtTheThirdOpen) {
    const fs::path dir = scratch("nonormalrun");
    fs::create_directories(dir / "run");
    const Result r = run_pelmox(dir / "run", 2);
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(fs::exists(dir / "run" / "pminus.bin"));
    EXPECT_TRUE(fs::exists(dir / "run" / "pzero.bin"));
    for (const char* name : {"npelmox.inp", "tminus.bin", "tzero.bin",
                             "pbound.dat", "esymmn.dat", "esymms.dat"})
        EXPECT_FALSE(fs::exists(dir / "run" / name)) << name;
    EXPECT_NE(r.err.find("NormalRun/wudra.txt"), std::string::npos) << r.err;
}

}  // namespace

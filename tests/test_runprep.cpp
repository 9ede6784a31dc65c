// runprep as a program: scan input in, run parameter file out, in fresh
// scratch directories. The run parameter file is read back with the
// simulation's own free-form reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "records.hpp"
#include "test_files.hpp"

namespace fs = std::filesystem;

namespace {

// A scratch directory: run/ is the working directory of runprep, its
// standard output and error land beside it.
class RunprepTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directory(run_dir()); }

    fs::path run_dir() const { return root_ / "run"; }
    fs::path data_file() const { return run_dir() / "data.inp"; }
    fs::path param_file() const { return run_dir() / "npelmox.inp"; }
    std::string out() const { return file_text(root_ / "stdout"); }
    std::string err() const { return file_text(root_ / "stderr"); }

    int run() const {
        const std::string cmd = "cd '" + run_dir().string() + "' && '" RUNPREP_PATH "' >'" +
                                (root_ / "stdout").string() + "' 2>'" +
                                (root_ / "stderr").string() + "'";
        return exit_status(std::system(cmd.c_str()));
    }

    struct Params {
        double alpha, shear;
        int ntime;
    };

    // The three reads of the simulation's start-up.
    Params read_back() const {
        Params p{};
        rec::File f;
        rec::open_file(f, param_file().string());
        rec::read_free(f, {p.alpha});
        rec::read_free(f, {p.shear});
        rec::read_free(f, {p.ntime});
        rec::close_file(f);
        return p;
    }

    ScratchDir scratch_{"runprep"};
    const fs::path& root_ = scratch_.path();
};

struct ScanCase {
    const char* name;
    const char* data;
    double pvalue;  // expected alpha amplitude
    int ntime;
    int ulps;       // allowed distance from pvalue, in units of its last bit
};

// Steps chosen so that the expected values are exact by hand.
const ScanCase scan_cases[] = {
    {"worked example", "11\n0.0 10.0\n5\n4\n", 3.0, 5, 0},
    {"first point is PMIN exactly", "7\n0.3 1.7\n2\n1\n", 0.3, 2, 0},
    {"last point is PMAX", "7\n0.3 1.7\n2\n7\n", 1.7, 2, 1},
    {"falling scan", "5\n2.0 -2.0\n1\n2\n", 1.0, 1, 0},
    {"PMAX equal to PMIN", "9\n1.25 1.25\n1\n6\n", 1.25, 1, 0},
    {"IPOINT 0 extrapolates below PMIN", "11\n0.0 10.0\n3\n0\n", -1.0, 3, 0},
    // NPOINTS - 1 = -1: PVALUE = PMIN - (IPOINT - 1)(PMAX - PMIN)
    {"NPOINTS 0 divides by -1", "0\n1.0 3.0\n2\n3\n", -3.0, 2, 0},
    {"negative NPOINTS", "-3\n0.0 8.0\n1\n2\n", -2.0, 1, 0},
    // 16,777,217 becomes 16,777,216 in single precision: step 3 exactly
    {"divisor through single precision", "16777218\n0.0 50331648.0\n1\n3\n", 6.0, 1, 0},
    {"single point gives PMIN", "1\n2.5 7.5\n4\n9\n", 2.5, 4, 0},
    {"NTIME 0 copied", "11\n0.0 10.0\n0\n4\n", 3.0, 0, 0},
    {"negative NTIME copied", "11\n0.0 10.0\n-7\n4\n", 3.0, -7, 0},
    {"commas, trailing words, D exponents",
     "11, points\n0.0D0,1.0D+01 range of alpha\n5 units\n4 this one\n", 3.0, 5, 0},
    {"blank lines and values split over lines",
     "\n  11\n\n0.0\n\n10.0\n5\n4", 3.0, 5, 0},
    // too small for a double: the nearest double, zero
    {"PMIN below the double range", "11\n1e-400 10.0\n5\n4\n", 3.0, 5, 0},
    // IPOINT - 1 leaves the 32-bit range
    {"IPOINT INT32_MIN", "3\n0.0 2.0\n1\n-2147483648\n", -2147483649.0, 1, 0},
    // NPOINTS - 1 = -2147483649, single precision -2^31: step 2
    {"NPOINTS INT32_MIN", "-2147483648\n0.0 -4294967296.0\n1\n4\n", 6.0, 1, 0},
};

// Spacing of doubles at x.
double ulp(double x) {
    x = std::fabs(x);
    return std::nextafter(x, INFINITY) - x;
}

TEST_F(RunprepTest, ScanPointsGiveTheirAlphaAmplitude) {
    for (const ScanCase& c : scan_cases) {
        SCOPED_TRACE(c.name);
        fs::remove(param_file());
        write_text(data_file(), c.data);
        ASSERT_EQ(run(), 0) << err();
        EXPECT_EQ(out(), "");
        EXPECT_EQ(err(), "");
        const Params p = read_back();
        EXPECT_LE(std::fabs(p.alpha - c.pvalue), c.ulps * ulp(c.pvalue))
            << p.alpha << " vs " << c.pvalue;
        EXPECT_EQ(p.shear, -1000.0);
        EXPECT_EQ(p.ntime, c.ntime);
        EXPECT_EQ(file_text(data_file()), c.data);  // the scan file is left alone
    }
}

TEST_F(RunprepTest, OldRunParameterFileKeepsExactlyThreeLines) {
    write_text(param_file(), "9.0\n-1.0\n77\nleft over\nand more text that is longer\n");
    write_text(data_file(), "11\n0.0 10.0\n5\n4\n");
    ASSERT_EQ(run(), 0) << err();
    const std::string text = file_text(param_file());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
    EXPECT_EQ(text.back(), '\n');
    const Params p = read_back();
    EXPECT_EQ(p.alpha, 3.0);
    EXPECT_EQ(p.ntime, 5);
}

TEST_F(RunprepTest, MissingScanFileFailsAndLeavesItEmpty) {
    const std::string old = "1.5\n-1000.0\n3\n";
    write_text(param_file(), old);
    EXPECT_NE(run(), 0);
    EXPECT_NE(err().find("data.inp"), std::string::npos) << err();
    EXPECT_EQ(out(), "");
    ASSERT_TRUE(fs::exists(data_file()));
    EXPECT_EQ(fs::file_size(data_file()), 0u);
    EXPECT_EQ(file_text(param_file()), old);
}

TEST_F(RunprepTest, MissingBothFilesLeavesBothEmpty) {
    EXPECT_NE(run(), 0);
    ASSERT_TRUE(fs::exists(param_file()));
    EXPECT_EQ(fs::file_size(param_file()), 0u);
    EXPECT_EQ(fs::file_size(data_file()), 0u);
}

// A scan input that cannot be read, or a point without a finite alpha
// amplitude, ends the tool with one line and leaves the run parameter file
// as it was. Read failures are told in the simulation's words.
TEST_F(RunprepTest, FailuresLeaveTheRunFileAsItWas) {
    const std::string scan = fs::weakly_canonical(data_file()).string();
    const std::string params = fs::weakly_canonical(param_file()).string();
    const std::string read = "runprep: read failure in " + scan + ": ";
    const struct {
        const char* data;
        std::string message;
    } cases[] = {
        {"11\nabc 10.0\n5\n4\n", read + R"(line 2: cannot read "abc" as a number)"},
        {"11.5\n0.0 10.0\n5\n4\n", read + R"(line 1: cannot read "11.5" as an integer)"},
        {"11\n0.0 10.0\n5\n", "runprep: end of file reading " + scan},
        {"11\n0.0\n", "runprep: end of file reading " + scan},
        {"2147483648\n0.0 1.0\n5\n4\n",
         read + R"(line 1: cannot read "2147483648" as an integer: beyond the range of 32-bit integers)"},
        {"11\n0.0 1.0e\n5\n4\n", read + R"(line 2: cannot read "1.0e" as a number)"},
        {"11\n0.0 1e\x01\n5\n4\n", read + R"(line 2: cannot read "1e\x01" as a number)"},
        {"11\n\n 1e999 10.0\n5\n4\n",
         read + R"(line 3: cannot read "1e999" as a number: beyond the range of double precision)"},
        // the step overflows: an infinite amplitude, and 0 times it
        {"3\n-1e308 1e308\n1\n3\n",
         "runprep: scan point 3 has no finite alpha amplitude (inf); " + params +
             " is left as it was"},
        {"11\n-1e308 1e308\n5\n1\n",
         "runprep: scan point 1 has no finite alpha amplitude (-nan); " + params +
             " is left as it was"},
    };
    const std::string old = "1.5\n-1000.0\n3\nfourth line\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        write_text(param_file(), old);
        write_text(data_file(), c.data);
        EXPECT_EQ(run(), 1);
        EXPECT_EQ(err(), c.message + "\n");
        EXPECT_EQ(out(), "");
        EXPECT_EQ(file_text(param_file()), old);
    }
}

}  // namespace

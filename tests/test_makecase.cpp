// makecase: the files of a test case, read back through the record layer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "records.hpp"
#include "test_files.hpp"

namespace fs = std::filesystem;

namespace {

// Field size as written by makecase: NR rows times NG columns.
constexpr int NR = 101, NG = 400;

class MakecaseTest : public ::testing::Test {
protected:
    // Runs makecase on a directory below the scratch root, sending stderr to a file there; the
    // options are left unquoted so the shell splits them.
    int make(const std::string& dir, const std::string& options) const {
        const std::string cmd = "'" MAKECASE_PATH "' '" + (root_ / dir).string() + "' " +
                                options + " 2>'" + (root_ / "stderr").string() + "'";
        return exit_status(std::system(cmd.c_str()));
    }

    // Reads a field file from case/run: an optional time record first, then one framed record of
    // NR * NG doubles.
    std::vector<double> read_field(const std::string& file, double* time = nullptr) const {
        std::vector<double> f(NR * NG);
        rec::File in;
        rec::open_file(in, (root_ / "case" / "run" / file).string());
        if (time != nullptr) rec::read_framed(in, {*time});
        rec::read_framed(in, {rec::Target(f.data(), f.size())});
        rec::close_file(in);
        return f;
    }

    ScratchDir scratch_{"makecase"};
    // A reference to the scratch path; valid only because scratch_ is declared, and so built,
    // before it.
    const fs::path& root_ = scratch_.path();
};

const char* const options = "--seed 7 --alpha 1.75 --shear -500 --amplitude 0.2 "
                            "--ntime 3 --time0 12.5";

TEST_F(MakecaseTest, FilesHaveTheirSizes) {
    ASSERT_EQ(make("case", options), 0) << file_text(root_ / "stderr");
    const fs::path run = root_ / "case" / "run";
    // 323224 = (4 + 8 + 4) + (4 + 323200 + 4): a time record and a field record. The other files'
    // 323208 bytes hold the field record alone.
    EXPECT_EQ(fs::file_size(run / "pminus.bin"), 323224u);
    for (const char* f : {"pzero.bin", "tminus.bin", "tzero.bin"})
        EXPECT_EQ(fs::file_size(run / f), 323208u) << f;
    const std::string wudra = file_text(root_ / "case" / "NormalRun" / "wudra.txt");
    // 80000 lines of 81 bytes each, the 81st byte of every line being the newline.
    ASSERT_EQ(wudra.size(), 80000u * 81u);
    for (std::size_t n = 80; n < wudra.size(); n += 81) {
        ASSERT_EQ(wudra[n], '\n') << "line " << n / 81 + 1;
    }
}

// Outer row: 2 P(NR-1) - P(NR-2) plus w(d) = 1e-3 cos(pi d / 8) on the
// columns at distance 1..3 of row NR-1, taken off the diagonal weight.
TEST_F(MakecaseTest, BoundaryMatrixReadsBackAsExtrapolationWithCoupling) {
    ASSERT_EQ(make("case", options), 0);
    std::vector<double> bound(2 * NG * NG);
    rec::File in;
    rec::open_file(in, (root_ / "case" / "NormalRun" / "wudra.txt").string());
    rec::read_fixed(in, rec::boundary_matrix_line, bound.data(), bound.size());
    rec::close_file(in);
    // Column-major, with row j of the matrix and k = 1..2NG: the first NG columns weigh row NR-2
    // and the next NG row NR-1.
    auto at = [&](int j, int k) { return bound[(j - 1) + (k - 1) * NG]; };

    const double pi = std::acos(-1.0);
    double coupling = 0.0;
    // Both sides, d = -3..-1 and 1..3, contribute, hence 2e-3 per distance.
    for (int d = 1; d <= 3; ++d) coupling += 2e-3 * std::cos(pi * d / 8.0);
    for (int j : {1, 2, 3, 200, 398, 400}) {
        SCOPED_TRACE(j);
        EXPECT_EQ(at(j, j), -1.0);
        // The diagonal weight on row NR-1 is 2 minus the coupling, so each row sums to -1 + 2 = 1.
        EXPECT_NEAR(at(j, NG + j), 2.0 - coupling, 1e-12);
        for (int d = -3; d <= 3; ++d) {
            if (d == 0) continue;
            const int column = (j - 1 + d + NG) % NG + 1;
            EXPECT_NEAR(at(j, NG + column), 1e-3 * std::cos(pi * d / 8.0), 2e-16) << d;
        }
    }
    for (int j = 1; j <= NG; ++j) {
        double sum = 0.0;
        int nonzero = 0;
        for (int k = 1; k <= 2 * NG; ++k) {
            sum += at(j, k);
            nonzero += at(j, k) != 0.0;
        }
        ASSERT_NEAR(sum, 1.0, 1e-12) << j;
        // Eight nonzeros per row: the -1 on row NR-2, plus the diagonal and six neighbours on row
        // NR-1.
        ASSERT_EQ(nonzero, 8) << j;
    }
}

TEST_F(MakecaseTest, RunParametersAndRestartStateReadBack) {
    ASSERT_EQ(make("case", options), 0);
    double alpha = 0, shear = 0;
    int ntime = 0;
    rec::File in;
    rec::open_file(in, (root_ / "case" / "run" / "npelmox.inp").string());
    // Three free-format records, read in order alpha, shear, ntime.
    rec::read_free(in, {alpha});
    rec::read_free(in, {shear});
    rec::read_free(in, {ntime});
    rec::close_file(in);
    EXPECT_EQ(alpha, 1.75);
    EXPECT_EQ(shear, -500.0);
    EXPECT_EQ(ntime, 3);

    double time0 = 0;
    const std::vector<double> pminus = read_field("pminus.bin", &time0);
    EXPECT_EQ(time0, 12.5);
    // Both time levels of P start equal, and so do both levels of T.
    EXPECT_EQ(read_field("pzero.bin"), pminus);
    const std::vector<double> t = read_field("tzero.bin");
    EXPECT_EQ(read_field("tminus.bin"), t);
    EXPECT_NE(t, pminus);

    // r (1 - r) times an angular profile: zero on the axis and outer rows,
    // the same shape on every row, bounded by amplitude * 1/4 * 6 modes.
    for (const std::vector<double>* f : {&pminus, &t}) {
        double largest = 0.0;
        for (int j = 1; j <= NG; ++j) {
            const auto v = [&](int i) { return (*f)[(i - 1) + (j - 1) * NR]; };
            ASSERT_EQ(v(1), 0.0);
            ASSERT_EQ(v(NR), 0.0);
            // r(51) = 0.5, so r (1 - r) = 0.25 there, and dividing by it recovers the column's
            // angular factor.
            const double shape = v(51) / (0.5 * 0.5);
            for (int i : {2, 30, 99}) {
                const double r = (i - 1) * 0.01;
                ASSERT_NEAR(v(i), shape * r * (1 - r), 1e-14) << i << "," << j;
            }
            largest = std::max(largest, std::fabs(v(51)));
        }
        EXPECT_LE(largest, 0.2 * 0.25 * 6);
        EXPECT_GT(largest, 0.0);
    }
}

TEST_F(MakecaseTest, SeedDecidesTheFields) {
    ASSERT_EQ(make("case", "--seed 7"), 0);
    ASSERT_EQ(make("again", "--seed 7"), 0);
    ASSERT_EQ(make("other", "--seed 8"), 0);
    const auto file = [&](const char* dir) { return file_text(root_ / dir / "run" / "tzero.bin"); };
    EXPECT_EQ(file("case"), file("again"));
    EXPECT_NE(file("case"), file("other"));
}

TEST_F(MakecaseTest, BadOptionsPrintUsage) {
    // Covers a missing value, non-numbers, trailing junk, an unknown option and an ntime too big
    // for an int; the stderr file is overwritten on every run.
    for (const char* bad : {"--seed", "--seed x", "--alpha 1.0abc", "--colour 3",
                            "--ntime 99999999999"}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(make("case", bad), 0);
        EXPECT_NE(file_text(root_ / "stderr").find("usage: makecase"), std::string::npos);
    }
    // Run with no directory argument at all.
    const std::string cmd = "'" MAKECASE_PATH "' 2>/dev/null";
    EXPECT_NE(std::system(cmd.c_str()), 0);  // no directory
}

}  // namespace

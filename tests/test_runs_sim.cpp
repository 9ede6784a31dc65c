// Whole simulation runs: agreement between process counts, continuation
// of a run from its restart state, and the protection of the restart state.
#include "records.hpp"
#include "run_fixture.hpp"

#include <cmath>
#include <map>

using namespace runs;

namespace {

const char* const CASE = "--seed 7 --ntime 1 --time0 3.0";

std::map<std::string, std::vector<double>> restart_state(const Case& c) {
    std::map<std::string, std::vector<double>> s;
    for (const auto& f : restart_files) s[f] = restart_values(c.at(f));
    return s;
}

// The column decomposition changes only the order in which the axis-row
// sums are combined, so 2, 4 and 8 processes agree to rounding.
TEST(Runs, TwoFourAndEightProcessesAgree) {
    std::map<int, std::map<std::string, std::vector<double>>> states;
    for (int n : {2, 4, 8}) {
        Case c = make_case("agree" + std::to_string(n), CASE);
        const Result r = run_pelmox(c.run(), n);
        ASSERT_EQ(r.status, 0) << r.err;
        states[n] = restart_state(c);
    }
    EXPECT_EQ(states[2]["pminus.bin"][0], 4.0);  // TIME0 + 6000/6000
    for (int n : {4, 8}) {
        for (const auto& f : restart_files) {
            const auto& a = states[2][f];
            const auto& b = states[n][f];
            ASSERT_EQ(a.size(), b.size());
            double scale = 0.0, worst = 0.0;
            for (std::size_t k = 0; k < a.size(); ++k) {
                scale = std::max(scale, std::fabs(a[k]));
                worst = std::max(worst, std::fabs(a[k] - b[k]));
            }
            EXPECT_GT(scale, 0.0);
            EXPECT_LE(worst, 1e-9 * scale) << f << " on " << n << " processes";
        }
    }
}

// One run of two time units ends in the same restart state, bit for bit,
// as two runs of one unit each.
TEST(Runs, TwoRunsOfOneUnitEqualOneRunOfTwo) {
    Case once = make_case("once", "--seed 3 --ntime 2 --time0 1.5");
    Case twice = make_case("twice", "--seed 3 --ntime 1 --time0 1.5");
    ASSERT_EQ(run_pelmox(once.run(), 4).status, 0);
    ASSERT_EQ(run_pelmox(twice.run(), 4).status, 0);
    const Result second = run_pelmox(twice.run(), 4);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.out.find(" Initial time   2.50000000000000     "),
              std::string::npos)
        << second.out;
    for (const auto& f : restart_files)
        EXPECT_TRUE(file_text(once.at(f)) == file_text(twice.at(f))) << f;
    EXPECT_EQ(restart_values(once.at("pminus.bin"))[0], 3.5);
}

// A rewrite of the restart state that dies part way (here: the file size
// limit kills process 0 while it writes) leaves the previous state whole.
TEST(Runs, InterruptedRewriteKeepsThePreviousRestartState) {
    Case c = make_case("interrupted", "--ntime 0");
    std::map<std::string, std::string> before;
    for (const auto& f : restart_files) before[f] = file_text(c.at(f));
    const Result r = run_pelmox(c.run(), 2, "", "ulimit -f 200");
    EXPECT_NE(r.status, 0);
    for (const auto& f : restart_files)
        EXPECT_TRUE(file_text(c.at(f)) == before[f]) << f << " damaged";
    // the next run starts from that state as if nothing had happened
    const Result again = run_pelmox(c.run(), 2);
    EXPECT_EQ(again.status, 0) << again.err;
    for (const auto& f : restart_files)
        EXPECT_TRUE(file_text(c.at(f)) == before[f]) << f;
}

// A restart file that the user made read-only refuses the rewrite, and no
// other restart file is replaced. Root writes through file permissions, so
// there the file is made immutable instead.
TEST(Runs, ReadOnlyRestartFileRefusesTheRewrite) {
    Case c = make_case("readonly", "--ntime 0");
    std::map<std::string, std::string> before;
    for (const auto& f : restart_files) before[f] = file_text(c.at(f));
    const std::string locked = c.at("tminus.bin").string();
    const bool root = ::geteuid() == 0;
    if (root) {
        if (shell("chattr +i " + locked + " 2>/dev/null") != 0)
            GTEST_SKIP() << "no immutable files on this file system";
    } else {
        fs::permissions(locked, fs::perms::owner_read);
    }
    const Result r = run_pelmox(c.run(), 2);
    if (root) shell("chattr -i " + locked);
    EXPECT_NE(r.status, 0);
    const std::string reason = root ? "Operation not permitted" : "Permission denied";
    EXPECT_NE(r.err.find("write failure in " + locked + ": " + reason), std::string::npos)
        << r.err;
    for (const auto& f : restart_files)
        EXPECT_TRUE(file_text(c.at(f)) == before[f]) << f;
}

// In a working directory that admits no new file, while its files may be
// written, the restart files are rewritten in place: the run ends as it
// does anywhere else.
TEST(Runs, WorkingDirectoryWithoutNewFilesGetsTheRestartStateInPlace) {
    Case free = make_case("free", "--seed 9 --ntime 1");
    Case locked = make_case("locked", "--seed 9 --ntime 1");
    for (const char* name : {"pbound.dat", "esymmn.dat", "esymms.dat", "pelmoxn.px",
                             "pelmoxs.px"})
        write_text(locked.at(name), "");
    const bool root = ::geteuid() == 0;
    const std::string dir = locked.run().string();
    if (root) {
        if (shell("chattr +i " + dir + " 2>/dev/null") != 0)
            GTEST_SKIP() << "no immutable directories on this file system";
    } else {
        fs::permissions(dir, fs::perms::owner_write | fs::perms::group_write |
                                 fs::perms::others_write,
                        fs::perm_options::remove);
    }
    const Result r = run_pelmox(locked.run(), 2);
    if (root) shell("chattr -i " + dir);
    else fs::permissions(dir, fs::perms::owner_write, fs::perm_options::add);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(" end of program"), std::string::npos);
    ASSERT_EQ(run_pelmox(free.run(), 2).status, 0);
    for (const auto& f : restart_files) {
        EXPECT_TRUE(file_text(locked.at(f)) == file_text(free.at(f))) << f;
        EXPECT_FALSE(fs::exists(locked.at(f + ".new"))) << f;
    }
}

}  // namespace

// eig: turning points of a series and the turning-point log.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "pelmox.hpp"
#include "test_files.hpp"

namespace fs = std::filesystem;

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// The caller's side of a series: everything eig reads and writes.
struct Series {
    double xold = 1.0, xref = 1.0;
    int kold = 0, idir = 1;
    double dtk = 0.25;
    double period = -7.0, rate = -7.0;  // untouched outside turning points
    int iflag = 0;

    void next(double xnew, int knew) {
        eig(xnew, xold, xref, knew, kold, idir, dtk, period, rate, iflag);
    }
};

// What only a turning point writes is still as a fresh Series holds it.
void expect_no_turning_point(const Series& s) {
    EXPECT_EQ(s.xref, 1.0);
    EXPECT_EQ(s.kold, 0);
    EXPECT_EQ(s.period, -7.0);
    EXPECT_EQ(s.rate, -7.0);
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every test runs in a scratch working directory, where the log appears.
class EigTest : public ::testing::Test {
protected:
    void SetUp() override { fs::current_path(scratch_.path()); }
    void TearDown() override { fs::current_path(old_cwd_); }

    static std::string log_text() { return file_text("turning.log"); }

    // The record "knew = ", KNEW, " period = ", PERIOD as a free-form line.
    static std::string log_line(const std::string& knew, const std::string& period) {
        return " knew = " + std::string(12 - knew.size(), ' ') + knew + " " + " period = " +
               period + "\n";
    }

    const fs::path old_cwd_ = fs::current_path();
    ScratchDir scratch_{"eig"};
};

TEST_F(EigTest, TurningPointAtFirstFallingValue) {
    Series s;
    s.next(2.0, 1);
    s.next(4.0, 2);
    // rising twice: only IDIR and XOLD move
    EXPECT_EQ(s.idir, 1);
    EXPECT_EQ(s.xold, 4.0);
    EXPECT_EQ(s.iflag, 0);
    expect_no_turning_point(s);
    EXPECT_FALSE(fs::exists("turning.log"));

    s.next(3.0, 3);
    EXPECT_EQ(s.period, 3 * 0.25);
    EXPECT_EQ(s.rate, (std::log(3.0) - std::log(1.0)) / 0.75);
    EXPECT_EQ(s.xref, 3.0);
    EXPECT_EQ(s.kold, 3);
    EXPECT_EQ(s.iflag, 1);
    EXPECT_EQ(s.idir, -1);
    EXPECT_EQ(s.xold, 3.0);
    EXPECT_EQ(log_text(), log_line("3", "  0.750000000000000     "));
}

TEST_F(EigTest, RateUsesMagnitudesOfNegativeValues) {
    Series s;
    s.xold = -1.0;
    s.xref = -2.0;
    s.kold = 10;
    s.idir = 1;
    s.dtk = 2.0;
    s.next(-8.0, 14);  // falling after rising
    EXPECT_EQ(s.period, 8.0);
    EXPECT_EQ(s.rate, (std::log(8.0) - std::log(2.0)) / 8.0);
    EXPECT_EQ(s.xref, -8.0);
}

TEST_F(EigTest, NoDirectionYetIsATurningPoint) {
    Series s;
    s.idir = 0;
    s.next(0.5, 4);
    EXPECT_EQ(s.iflag, 1);
    EXPECT_EQ(s.kold, 4);
    EXPECT_EQ(s.idir, -1);
    EXPECT_EQ(s.period, 1.0);
    EXPECT_EQ(s.rate, std::log(0.5) / 1.0);
}

TEST_F(EigTest, KeptDirectionChangesOnlyIdirAndXold) {
    Series s;
    s.idir = -1;
    s.iflag = 5;  // eig never resets it
    s.next(0.25, 9);
    EXPECT_EQ(s.idir, -1);
    EXPECT_EQ(s.xold, 0.25);
    EXPECT_EQ(s.iflag, 5);
    expect_no_turning_point(s);
    EXPECT_FALSE(fs::exists("turning.log"));
}

// An increment without a direction is no turning point: IDIR stays, XOLD
// moves on, nothing is written.
TEST_F(EigTest, IncrementWithoutDirection) {
    const struct {
        double xold, xnew;
    } cases[] = {{2.0, 2.0}, {-0.0, 0.0}, {2.0, nan}, {nan, 1.0},
                 {2.0, inf}, {-inf, 3.0}, {inf, inf}};
    for (int idir : {1, -1, 0}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.xold) + " -> " + std::to_string(c.xnew) +
                         ", IDIR " + std::to_string(idir));
            Series s;
            s.xold = c.xold;
            s.idir = idir;
            s.next(c.xnew, 5);
            EXPECT_EQ(s.idir, idir);
            EXPECT_TRUE(same_bits(s.xold, c.xnew));
            EXPECT_EQ(s.iflag, 0);
            expect_no_turning_point(s);
        }
    }
    EXPECT_FALSE(fs::exists("turning.log"));
}

TEST_F(EigTest, ZeroPeriodGivesNonFiniteRate) {
    Series s;
    s.kold = 6;
    s.next(0.5, 6);  // falling, same index as the last turning point
    EXPECT_EQ(s.period, 0.0);
    EXPECT_FALSE(std::isfinite(s.rate));
    EXPECT_EQ(s.iflag, 1);

    Series z;  // DTK = 0, XREF = XNEW: 0/0
    z.dtk = 0.0;
    z.xold = 2.0;
    z.next(1.0, 3);
    EXPECT_EQ(z.period, 0.0);
    EXPECT_TRUE(std::isnan(z.rate));
}

TEST_F(EigTest, ZeroReferenceGivesNonFiniteRate) {
    Series s;
    s.xref = 0.0;
    s.next(0.5, 2);
    EXPECT_FALSE(std::isfinite(s.rate));
}

TEST_F(EigTest, LogLinesAreAppended) {
    write_text("turning.log", " from an earlier run\n");
    Series s;
    s.kold = 1233;
    s.dtk = 0.5;
    s.next(0.5, 1234);  // falls: PERIOD = 0.5
    s.next(0.75, 1236); // rises: PERIOD = 1.0
    s.next(1.0, 1237);  // keeps rising: nothing written
    const std::string first = log_line("1234", "  0.500000000000000     ");
    EXPECT_EQ(first.size(), 56u);  // 55 columns and the line end
    EXPECT_EQ(first, " knew =         1234  period =   0.500000000000000     \n");
    EXPECT_EQ(log_text(), " from an earlier run\n" + first +
                              log_line("1236", "   1.00000000000000     "));
}

}  // namespace

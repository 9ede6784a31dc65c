// npstep on the running process count against the serial reference, and
// the properties of its boundary rows, ghost columns and inputs.
#include <gtest/gtest.h>

#include <cmath>

#include "step_fixture.hpp"

extern "C" double par[5];
double par[5] = {3.141592653589793, 1.0, 0.0, 0.0, 1.0};

namespace steps_test {
namespace {

constexpr unsigned SEED = 20240611u;

TEST(Npstep, MatchesSerialReference) {
    const Global g = make_global(SEED);
    Local b = split(g);
    for (int l = 1; l <= b.nloc; ++l) {  // rows 1 and NR are not written
        Local::at(b.diffa, false, 1, l) = -7.0;
        Local::at(b.diffa, false, NR, l) = 9.0;
    }
    run_npstep(g, b);
    const PoloidalResult ref = reference_npstep(g);

    expect_rows_match(b, b.alpha, true, ref.ALPHA, 2, NR, "SUB_ALPHA");
    expect_rows_match(b, b.pplus, false, ref.PPLUS, 2, NR, "SUB_PPLUS");
    expect_rows_match(b, b.diffa, false, ref.DIFFA, 2, NR - 1, "SUB_DIFFA");
    expect_axis_row(b, b.alpha, true, ref.ALPHA, "SUB_ALPHA");
    expect_axis_row(b, b.pplus, false, ref.PPLUS, "SUB_PPLUS");
    for (int k = 0; k < 2 * NG; ++k)
        EXPECT_TRUE(same_bits(b.alas2[k], ref.ALAS2[k])) << "ALAS2 " << k + 1;
    for (int l = 1; l <= b.nloc; ++l) {
        EXPECT_EQ(Local::at(b.diffa, false, 1, l), -7.0);
        EXPECT_EQ(Local::at(b.diffa, false, NR, l), 9.0);
    }
}

// Alpha is zero off the evaluated region, whatever the fields hold: both
// ghost columns and row NR everywhere, and global column 1 below row 1.
TEST(Npstep, AlphaIsZeroOnGhostsRowNrAndGlobalColumnOne) {
    Global g = make_global(SEED + 1);
    for (double& a : g.ALPHA0) a = 5.0;
    Local b = split(g);
    run_npstep(g, b);
    for (int i = 1; i <= NR; ++i) {
        EXPECT_TRUE(same_bits(Local::at(b.alpha, true, i, 0), 0.0)) << i;
        EXPECT_TRUE(same_bits(Local::at(b.alpha, true, i, b.nloc + 1), 0.0)) << i;
        if (b.rank == 0 && i > 1) {
            EXPECT_TRUE(same_bits(Local::at(b.alpha, true, i, 1), 0.0)) << i;
        }
    }
    for (int l = 1; l <= b.nloc; ++l)
        EXPECT_TRUE(same_bits(Local::at(b.alpha, true, NR, l), 0.0)) << l;
}

TEST(Npstep, ZeroFieldsGiveZeroStepAndUnquenchedAlpha) {
    Global g = make_global(SEED + 2);
    for (Field* f : {&g.PZERO, &g.PMINUS, &g.TZERO}) f->assign(f->size(), 0.0);
    Local b = split(g);
    run_npstep(g, b);
    for (int l = 1; l <= b.nloc; ++l) {
        const int j = b.global_col(l);
        for (int i = 1; i <= NR; ++i)
            EXPECT_EQ(Local::at(b.pplus, false, i, l), 0.0) << i << " " << j;
        for (int i = 2; i <= NR - 1; ++i) {
            EXPECT_EQ(Local::at(b.diffa, false, i, l), 0.0) << i << " " << j;
            const double want = j == 1 ? 0.0 : g.ALPHA0[j - 1];
            EXPECT_EQ(Local::at(b.alpha, true, i, l), want) << i << " " << j;
        }
    }
}

TEST(Npstep, ZeroAlphaProfileLeavesPlainDifference) {
    Global g = make_global(SEED + 3);
    g.ALPHA0.assign(NG, 0.0);
    Local b = split(g);
    run_npstep(g, b);
    for (double a : b.alpha) EXPECT_EQ(a, 0.0);
    for (int l = 1; l <= b.nloc; ++l)
        for (int i = 2; i <= NR - 1; ++i) {
            const double want = (Local::at(b.pplus, false, i, l) -
                                 Local::at(b.pminus, false, i, l)) *
                                gat(g.UNDER, i, b.global_col(l));
            EXPECT_TRUE(same_bits(Local::at(b.diffa, false, i, l), want))
                << i << " " << b.global_col(l);
        }
}

// Without alpha, P(i, j) at level n does not enter its own update, but it
// does enter the neighbour below. Points at block edges of every count.
TEST(Npstep, OwnLevelNValueDoesNotEnterItsUpdate) {
    Global g = make_global(SEED + 4);
    g.ALPHA0.assign(NG, 0.0);
    Local base = split(g);
    run_npstep(g, base);
    const int points[][2] = {{50, 1}, {2, 200}, {98, 201}, {37, 400}, {60, 51}, {60, 50}};
    for (const auto& pt : points) {
        const int i = pt[0], j = pt[1];
        const double saved = gat(g.PZERO, i, j);
        gat(g.PZERO, i, j) += 1.0;
        Local b = split(g);
        run_npstep(g, b);
        gat(g.PZERO, i, j) = saved;
        const int l = j - b.jfirst + 1;
        if (l < 1 || l > b.nloc) continue;
        EXPECT_TRUE(same_bits(Local::at(b.pplus, false, i, l),
                              Local::at(base.pplus, false, i, l)))
            << "row " << i << " column " << j;
        EXPECT_FALSE(same_bits(Local::at(b.pplus, false, i + 1, l),
                               Local::at(base.pplus, false, i + 1, l)))
            << "row " << i + 1 << " column " << j;
    }
}

// Ghost columns of T, rows 1 and NR of T and of P at level n-1 and of the
// ghost columns of P, and RSTART are not read.
TEST(Npstep, IgnoresUnreadInputs) {
    const Global g = make_global(SEED + 5);
    Local base = split(g);
    run_npstep(g, base);

    Global h = g;
    h.RSTART = std::nan("");
    Local b = split(h);
    for (int i = 1; i <= NR; ++i) {
        Local::at(b.tzero, true, i, 0) = 1e30;
        Local::at(b.tzero, true, i, b.nloc + 1) = -1e30;
    }
    for (int i : {1, NR}) {
        Local::at(b.pzero, true, i, 0) = 2e30;
        Local::at(b.pzero, true, i, b.nloc + 1) = -2e30;
    }
    for (int l = 1; l <= b.nloc; ++l)
        for (int i : {1, NR}) {
            Local::at(b.tzero, true, i, l) = 3e20;
            Local::at(b.pminus, false, i, l) = -4e20;
        }
    run_npstep(h, b);
    for (std::size_t k = 0; k < b.alpha.size(); ++k)
        EXPECT_TRUE(same_bits(b.alpha[k], base.alpha[k])) << k;
    for (std::size_t k = 0; k < b.pplus.size(); ++k) {
        EXPECT_TRUE(same_bits(b.pplus[k], base.pplus[k])) << k;
        EXPECT_TRUE(same_bits(b.diffa[k], base.diffa[k])) << k;
    }
}

// Response matrices with a single 1 per row: the identity on the row NR-1
// block, and one fixed column k0 that every process reads from the owner
// of global column k0 (or k0 - NG).
struct BoundCase {
    const char* name;
    int k0;  // 0: BOUND(j, NG + j) = 1
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

class NpstepBound : public testing::TestWithParam<BoundCase> {};

TEST_P(NpstepBound, OuterRowPicksTheMarkedValue) {
    Global g = make_global(SEED + 6);
    const int k0 = GetParam().k0;
    g.BOUND.assign(g.BOUND.size(), 0.0);
    for (int j = 1; j <= NG; ++j)
        g.BOUND[grid::at(j, k0 == 0 ? NG + j : k0, NG)] = 1.0;
    Local b = split(g);
    run_npstep(g, b);
    const PoloidalResult ref = reference_npstep(g);
    for (int l = 1; l <= b.nloc; ++l) {
        const double got = Local::at(b.pplus, false, NR, l);
        double want;
        if (k0 == 0)
            want = Local::at(b.pplus, false, NR - 1, l);
        else if (k0 <= NG)
            want = gat(ref.PPLUS, NR - 2, k0);
        else
            want = gat(ref.PPLUS, NR - 1, k0 - NG);
        EXPECT_TRUE(same_bits(got, want)) << "column " << b.global_col(l);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NpstepBound,
    testing::Values(BoundCase{"identity", 0}, BoundCase{"column301", 301},
                    BoundCase{"column7row99", NG + 7}),
    [](const testing::TestParamInfo<BoundCase>& info) { return info.param.name; });

// The step pair as the time loop calls it. Tirvan sees npstep's alpha with
// its axis row, whose last bits follow the order of the global sum; the
// reference takes that value, checked above, and must then agree in every
// bit of rows 2..NR.
TEST(StepPair, MatchesSerialReference) {
    const Global g = make_global(SEED + 7);
    Local b = split(g);
    run_npstep(g, b);
    run_tirvan(g, b);
    PoloidalResult ref = reference_npstep(g);
    expect_axis_row(b, b.alpha, true, ref.ALPHA, "SUB_ALPHA");
    for (int j = 1; j <= NG; ++j) gat(ref.ALPHA, 1, j) = Local::at(b.alpha, true, 1, 1);
    const Field tplus = reference_tirvan(g, ref.ALPHA, ref.DIFFA);
    expect_rows_match(b, b.tplus, false, tplus, 2, NR, "SUB_TPLUS");
    expect_rows_match(b, b.pplus, false, ref.PPLUS, 2, NR, "SUB_PPLUS");
    expect_axis_row(b, b.tplus, false, tplus, "SUB_TPLUS");
}

}  // namespace
}  // namespace steps_test

// tirvan on the running process count against the serial reference: the
// alpha ghost exchange, the interior update, the outer and axis rows, and
// the inputs that must not enter.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "step_fixture.hpp"

namespace steps_test {
namespace {

constexpr unsigned SEED = 777u;
const double NaN = std::numeric_limits<double>::quiet_NaN();

// TPCOF5, ALPHA0, RSTART and IQ are not read: poison them.
Global tirvan_state(unsigned seed) {
    Global g = make_global(seed);
    g.TPCOF[4].assign(g.TPCOF[4].size(), NaN);
    g.ALPHA0.assign(NG, NaN);
    g.RSTART = NaN;
    g.IQ = -12345;
    return g;
}

TEST(Tirvan, MatchesSerialReference) {
    const Global g = tirvan_state(SEED);
    Local b = split(g);  // every element of SUB_TPLUS starts as NaN
    const Field alpha_before = b.alpha;
    run_tirvan(g, b);
    const Field ref = reference_tirvan(g, g.ALPHA, g.DIFFA);

    expect_rows_match(b, b.tplus, false, ref, 2, NR - 1, "SUB_TPLUS");
    expect_axis_row(b, b.tplus, false, ref, "SUB_TPLUS");
    for (int l = 1; l <= b.nloc; ++l) {
        const double outer = Local::at(b.tplus, false, NR, l);
        EXPECT_EQ(outer, 0.0) << l;
        EXPECT_FALSE(std::signbit(outer)) << l;
        for (int i = 1; i <= NR; ++i)  // own columns of alpha only read
            EXPECT_TRUE(same_bits(Local::at(b.alpha, true, i, l),
                                  Local::at(alpha_before, true, i, l)));
    }
}

// With every weight and the difference block zero, the new T on the
// interior rows is the cross term alone, so its last bits are no longer
// lost in a sum of larger terms. Alpha and P both vary in r and theta,
// so both products of the cross term carry weight.
TEST(Tirvan, CrossTermAloneMatchesSerialReference) {
    Global g = tirvan_state(SEED + 5);
    for (Field& f : g.TCOEF) f.assign(f.size(), 0.0);
    for (int k = 0; k < 4; ++k) g.TPCOF[k].assign(g.TPCOF[k].size(), 0.0);
    g.DIFFA.assign(g.DIFFA.size(), 0.0);
    Local b = split(g);
    run_tirvan(g, b);
    const Field ref = reference_tirvan(g, g.ALPHA, g.DIFFA);
    expect_rows_match(b, b.tplus, false, ref, 2, NR - 1, "SUB_TPLUS");
}

// Column 0 from the left neighbour's last column, column NLOC+1 from the
// right neighbour's first, all rows, cyclically; with two processes both
// arrive from the same neighbour under tag 0.
TEST(Tirvan, AlphaGhostColumnsComeFromTheNeighbours) {
    const Global g = tirvan_state(SEED + 1);
    Local b = split(g);
    run_tirvan(g, b);
    for (int i = 1; i <= NR; ++i) {
        EXPECT_TRUE(same_bits(Local::at(b.alpha, true, i, 0),
                              gat(g.ALPHA, i, b.jfirst - 1)))
            << "row " << i << " column 0";
        EXPECT_TRUE(same_bits(Local::at(b.alpha, true, i, b.nloc + 1),
                              gat(g.ALPHA, i, b.jfirst + b.nloc)))
            << "row " << i << " column NLOC+1";
    }
}

// T(i, j) at level n does not enter its own update, but the row below.
TEST(Tirvan, OwnLevelNValueDoesNotEnterItsUpdate) {
    Global g = tirvan_state(SEED + 2);
    Local base = split(g);
    run_tirvan(g, base);
    const int points[][2] = {{50, 1}, {2, 200}, {98, 201}, {37, 400}, {60, 51}};
    for (const auto& pt : points) {
        const int i = pt[0], j = pt[1];
        const double saved = gat(g.TZERO, i, j);
        gat(g.TZERO, i, j) -= 2.5;
        Local b = split(g);
        run_tirvan(g, b);
        gat(g.TZERO, i, j) = saved;
        const int l = j - b.jfirst + 1;
        if (l < 1 || l > b.nloc) continue;
        EXPECT_TRUE(same_bits(Local::at(b.tplus, false, i, l),
                              Local::at(base.tplus, false, i, l)))
            << "row " << i << " column " << j;
        EXPECT_FALSE(same_bits(Local::at(b.tplus, false, i + 1, l),
                               Local::at(base.tplus, false, i + 1, l)))
            << "row " << i + 1 << " column " << j;
    }
}

// Without alpha and without shear coupling P does not enter at all.
TEST(Tirvan, WithoutAlphaAndShearPDoesNotEnter) {
    Global g = tirvan_state(SEED + 3);
    g.ALPHA.assign(g.ALPHA.size(), 0.0);
    for (int k = 0; k < 4; ++k) g.TPCOF[k].assign(g.TPCOF[k].size(), 0.0);
    Local base = split(g);
    run_tirvan(g, base);
    Global h = g;
    h.PZERO = make_global(SEED + 4).PZERO;
    for (double& p : h.PZERO) p *= 3.0;
    Local b = split(h);
    run_tirvan(h, b);
    for (std::size_t k = 0; k < b.tplus.size(); ++k)
        EXPECT_TRUE(same_bits(b.tplus[k], base.tplus[k])) << k;
}

}  // namespace
}  // namespace steps_test

// Grid constants, the row and column tables, and the storage order of a
// field array.
#include "grid_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(GridConstants, TimeStepAndSpacings) {
    const GridTables g;
    EXPECT_EQ(g.c.DT, 2.0112823915730848e-05);
    EXPECT_EQ(g.c.DTHETA, 0.015707963267948967);
    EXPECT_EQ(g.c.DR, 0.01);
    EXPECT_EQ(g.c.RSTART, 0.0);
    EXPECT_EQ(g.c.RSPARE, 0.0);
}

// cosh and sinh of ETA0 - ln r on rows 2..NR; the axis row holds 0.
TEST(GridTables, RowTablesAgainstTheirClosedForms) {
    const GridTables g;
    const double e = std::exp(1.0);
    struct Row {
        int i;
        double hcs, hsn;
    };
    const Row rows[] = {
        {2, (0.01 / e + 100.0 * e) / 2, (100.0 * e - 0.01 / e) / 2},
        {51, std::cosh(1.0 + std::log(2.0)), std::sinh(1.0 + std::log(2.0))},
        {101, std::cosh(1.0), std::sinh(1.0)},
    };
    EXPECT_EQ(g.HCS[0], 0.0);
    EXPECT_EQ(g.HSN[0], 0.0);
    for (const Row& r : rows) {
        EXPECT_NEAR(g.HCS[r.i - 1], r.hcs, 4e-16 * r.hcs) << "row " << r.i;
        EXPECT_NEAR(g.HSN[r.i - 1], r.hsn, 4e-16 * r.hsn) << "row " << r.i;
    }
    // HFAC stays above cosh 1 - 1 on rows 2..NR, so the routines divide by it
    for (int i = 2; i <= grid::NR; ++i)
        for (int j = 1; j <= grid::NG; ++j)
            ASSERT_GT(g.hfac(i, j), 0.54) << i << "," << j;
}

TEST(GridTables, ColumnTablesAreEvaluatedPointByPoint) {
    const GridTables g;
    EXPECT_EQ(g.CS[0], 1.0);
    EXPECT_EQ(g.SN[0], 0.0);
    // the quarter points are not exact zeros: theta differs in its last bits
    for (double v : {g.CS[100], g.SN[200], g.CS[300]}) {
        EXPECT_NE(v, 0.0);
        EXPECT_LT(std::fabs(v), 1e-15);
    }
    EXPECT_NE(g.SN[399], -g.SN[1]);
    EXPECT_NEAR(g.SN[399], -g.SN[1], 1e-15);
    for (int j = 2; j <= grid::NG; ++j) {
        const double theta = (j - 1) * g.c.DTHETA;
        EXPECT_EQ(g.CS[j - 1], std::cos(theta));
        EXPECT_EQ(g.SN[j - 1], std::sin(theta));
    }
}

TEST(FieldArray, RowIndexFastest) {
    EXPECT_EQ(grid::at(1, 1, grid::NR), 0);
    EXPECT_EQ(grid::at(10, 10, grid::NR), 918);
    EXPECT_EQ(grid::at(101, 400, grid::NR), 40399);
    EXPECT_EQ(grid::at(1, 0, grid::NR), -101);  // a ghost column
    EXPECT_EQ(grid::NPOINTS, 40400);
}

}  // namespace

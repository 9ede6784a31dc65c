// The coefficient tables of vaskel and morbek: every point against a direct
// evaluation of the weight formulas, the shear factor and its truncation,
// the bit-identity of the poloidal and toroidal weights, and the regions
// the routines must leave alone.
#include "grid_fixture.hpp"
#include "pelmox.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// The shared block of the program; morbek reads par(3) and par(4).
double par[5] = {3.141592653589793, 1.0, 0.0, 0.0, 1.0};

namespace {

// Every table starts filled with this value, so a point a routine never wrote still holds it
// afterwards; the interior-rows and degenerate-extent tests rely on that.
constexpr double kSentinel = -777.0;

// The weights of one point, straight from the formulas.
struct Expected {
    // under is 1/(1+wtheta+wrad+whsn), w holds the five weights in PCOEF order, source is
    // 2*DT*under, and shear_product is the untruncated product that KSHEAR must truncate.
    double under, w[5], source, whsn, shear_product;
};

// Works out one interior point from the grid constants. Since wrad = 2*radial and wtheta =
// 2*angular, the five weights add up to 2u*wrad + 2u*wtheta + u*(1-wtheta-wrad-whsn) = 1 -
// 2u*whsn, where u is under.
Expected evaluate(const GridTables& g, int i, int j, double shear) {
    const double dt = g.c.DT, dr = g.c.DR, dth = g.c.DTHETA;
    const double r = g.r(i), hf = g.hfac(i, j);
    const double hsn = g.HSN[i - 1], hcs = g.HCS[i - 1], sn = g.SN[j - 1];
    const double wtheta = 2 * dt * std::pow(hf, 2) / std::pow(dth, 2);
    const double wrad = 2 * dt * std::pow(r * hf / dr, 2);
    const double whsn = dt / 2 * std::pow(hf / hsn, 2);
    const double under = 1 / (1 + wtheta + wrad + whsn);
    const double qrad = dt / (2 * dr) * r *
                        (hf * hsn + hf * hf - hcs * hf * hf / hsn);
    // qtheta is proportional to SN, so wherever SN is zero (column 1 in these tests) w[1] equals
    // w[2].
    const double qtheta = -dt / (2 * dth) * sn * hf;
    const double radial = dt * std::pow(r * hf / dr, 2);
    const double angular = dt * std::pow(hf / dth, 2);
    Expected e;
    e.under = under;
    e.w[0] = 2 * under * (radial - qrad);
    e.w[1] = 2 * under * (angular - qtheta);
    e.w[2] = 2 * under * (angular + qtheta);
    e.w[3] = 2 * under * (radial + qrad);
    e.w[4] = under * (1 - wtheta - wrad - whsn);
    e.source = 2 * dt * under;
    e.whsn = whsn;
    e.shear_product = -1.5 * shear * std::pow(hf / hsn, 1.5);
    return e;
}

class CoefficientTables : public testing::Test {
protected:
    GridTables g;
    // pcoef has six tables, PCOEF1..5 and then PTCOF5, which is the source term at index 5; tcoef
    // holds TCOEF1..5 and tpcof holds TPCOF1..5.
    std::vector<Field> pcoef, tcoef, tpcof;  // PCOEF1..5 + PTCOF5, ...
    Field under{grid::NR, grid::NG, kSentinel};
    std::vector<double> alpha0 = std::vector<double>(grid::NG, kSentinel);

    CoefficientTables()
        : pcoef(6, Field(grid::NR, grid::NG, kSentinel)),
          tcoef(5, Field(grid::NR, grid::NG, kSentinel)),
          tpcof(5, Field(grid::NR, grid::NG, kSentinel)) {}

    // Stores the alpha amplitude and the shear amplitude in par[2] and par[3], which morbek reads
    // as par(3) and par(4). It then fills every table with vaskel and morbek over the same grid
    // tables. The nr and ng arguments let a test pass small or empty extents while the arrays keep
    // their full size.
    void build(double alpha, double shear, int nr = grid::NR,
               int ng = grid::NG) {
        par[2] = alpha;
        par[3] = shear;
        const double rspare = 0.0;
        const int ispare = 2;
        vaskel(pcoef[0].data(), pcoef[1].data(), pcoef[2].data(),
               pcoef[3].data(), pcoef[4].data(), pcoef[5].data(), nr, ng,
               g.c.DR, g.c.DTHETA, g.c.DT, g.c.RSTART, rspare, ispare,
               g.SN.data(), g.CS.data(), g.HSN.data(), g.HCS.data());
        morbek(tcoef[0].data(), tcoef[1].data(), tcoef[2].data(),
               tcoef[3].data(), tcoef[4].data(), tpcof[0].data(),
               tpcof[1].data(), tpcof[2].data(), tpcof[3].data(),
               tpcof[4].data(), under.data(), alpha0.data(), nr, ng, g.c.DR,
               g.c.DTHETA, g.c.DT, g.c.RSTART, rspare, g.HSN.data(),
               g.HCS.data(), g.SN.data(), g.CS.data());
    }

    // KSHEAR recovered from TPCOF3 or TPCOF4, whichever has the larger
    // known factor (at least one of them is of order one at every point).
    double shear_factor(int i, int j) {
        // f3 and f4 are the known factors that multiply KSHEAR in TPCOF3 and TPCOF4, so dividing
        // recovers it. f4 is proportional to SN and is zero in column 1, which is why the
        // larger-magnitude factor is used.
        const double u2 = 2 * under(i, j);
        const double f3 = u2 * g.c.DT / (2 * g.c.DTHETA) *
                          (1 - g.CS[j - 1] * g.HCS[i - 1]);
        const double f4 = -u2 * g.c.DT / (2 * g.c.DR) * g.r(i) *
                          g.HSN[i - 1] * g.SN[j - 1];
        return std::fabs(f3) >= std::fabs(f4) ? tpcof[2](i, j) / f3
                                              : tpcof[3](i, j) / f4;
    }

    // Every KSHEAR is a whole number equal to the product truncated toward
    // zero; products within rounding reach of a whole number are skipped.
    void expect_truncated_shear(double shear) {
        // Counts points whose product lies within 1e-9 relative of a whole number, where rounding
        // could move the truncation either way; ten or more would mean the check covered too
        // little.
        int skipped = 0;
        for (int j = 1; j <= g.NG; ++j)
            for (int i = 2; i < g.NR; ++i) {
                const double k = shear_factor(i, j);
                ASSERT_NEAR(k, std::round(k), 1e-6) << i << "," << j;
                const double p = evaluate(g, i, j, shear).shear_product;
                if (std::fabs(p - std::round(p)) < 1e-9 * (1 + std::fabs(p))) {
                    ++skipped;
                    continue;
                }
                // Truncation toward zero: a product of 477.6 must give 477, and -477.6 must give
                // -477.
                ASSERT_EQ(std::round(k), std::trunc(p))
                    << "row " << i << " column " << j << " product " << p;
            }
        EXPECT_LT(skipped, 10);
    }
};

// A single point checked to 0.005 against hand values. KSHEAR is 858 exactly, and because SN is
// zero in column 1, TPCOF4 is zero and so is TPCOF1, its negative.
TEST_F(CoefficientTables, WorkedPointRow51Column1) {
    build(1.0, -1000.0);
    EXPECT_NEAR(under(51, 1), 0.54, 0.005);
    const double weights[5] = {0.17, 0.29, 0.29, 0.18, 0.07};
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(pcoef[k](51, 1), weights[k], 0.005) << "weight " << k + 1;
    // Since the source term is 2*DT*under, a value of 2.2e-5 with under near 0.54 implies DT near
    // 2.0e-5.
    EXPECT_NEAR(pcoef[5](51, 1), 2.2e-5, 0.05e-5);
    EXPECT_NEAR(shear_factor(51, 1), 858.0, 1e-6);
    EXPECT_NEAR(tpcof[1](51, 1), 1.07, 0.005);
    EXPECT_EQ(tpcof[2](51, 1), -tpcof[1](51, 1));
    EXPECT_EQ(tpcof[0](51, 1), 0.0);
    EXPECT_EQ(tpcof[3](51, 1), 0.0);
}

// under and the source are small, so their errors are relative; the weights are of order one, so
// theirs are absolute. The first point over 1e-12 stops the test.
TEST_F(CoefficientTables, EveryPointMatchesTheFormulas) {
    build(1.0, -1000.0);
    double worst = 0.0;
    for (int j = 1; j <= g.NG; ++j)
        for (int i = 2; i < g.NR; ++i) {
            const Expected e = evaluate(g, i, j, -1000.0);
            double err = std::fabs(under(i, j) - e.under) / e.under;
            err = std::max(err, std::fabs(pcoef[5](i, j) - e.source) / e.source);
            for (int k = 0; k < 5; ++k)  // weights are of order one
                err = std::max(err, std::fabs(pcoef[k](i, j) - e.w[k]));
            ASSERT_LT(err, 1e-12) << "row " << i << " column " << j;
            worst = std::max(worst, err);
        }
    EXPECT_GT(worst, 0.0);  // the comparison saw real values
    expect_truncated_shear(-1000.0);
}

// With shear -1000 the rounded KSHEAR over all interior points runs from 477 at (100,1) to 4714 at
// (100,201).
TEST_F(CoefficientTables, ShearFactorRangeForTheRunValue) {
    build(1.0, -1000.0);
    double lo = 1e300, hi = -1e300;
    for (int j = 1; j <= g.NG; ++j)
        for (int i = 2; i < g.NR; ++i) {
            const double k = std::round(shear_factor(i, j));
            lo = std::min(lo, k);
            hi = std::max(hi, k);
        }
    EXPECT_EQ(lo, 477.0);
    EXPECT_EQ(hi, 4714.0);
    EXPECT_EQ(std::round(shear_factor(100, 1)), 477.0);
    EXPECT_EQ(std::round(shear_factor(100, 201)), 4714.0);
}

TEST_F(CoefficientTables, ShearTruncatesTowardZero) {
    // Covers both signs and fractional amplitudes. 2.5 and 0.37 also produce products that need
    // truncation rather than exact whole numbers.
    for (double shear : {1000.0, 2.5, -2.5, 0.37}) {
        SCOPED_TRACE(shear);
        build(1.0, shear);
        expect_truncated_shear(shear);
    }
    // A product between -478 and -477 gives -477.
    build(1.0, 1000.0);
    EXPECT_EQ(std::round(shear_factor(100, 1)), -477.0);
}

// Beyond the 32-bit range the shear factor saturates at the range's end;
// a shear amplitude that is not a number gives no coupling.
TEST_F(CoefficientTables, ShearFactorOutsideTheIntegerRange) {
    for (double shear : {-1e9, 1e9}) {
        SCOPED_TRACE(shear);
        build(1.0, shear);
        // The product is -1.5*shear times a positive power, so a negative shear overflows upward
        // to 2147483647 and a positive one overflows downward to -2147483648.
        const double end = shear < 0 ? 2147483647.0 : -2147483648.0;
        EXPECT_NEAR(shear_factor(100, 201), end, 1e-3);
        // At (100,1) the product stays inside the 32-bit range, so ordinary truncation still
        // applies there.
        const double p = evaluate(g, 100, 1, shear).shear_product;
        ASSERT_LT(std::fabs(p), 2147483647.0);
        EXPECT_NEAR(shear_factor(100, 1), std::trunc(p), 1e-3);
    }
    // A NaN amplitude must leave all four coupling tables at zero.
    build(1.0, std::nan(""));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(tpcof[k](51, 7), 0.0) << k;
}

// Any product with magnitude below one truncates to zero, so every coupling table must be zero
// across the interior; 1e-300 tests the extreme end.
TEST_F(CoefficientTables, TinyShearGivesNoCoupling) {
    for (double shear : {0.2, -0.2, 1e-300}) {
        SCOPED_TRACE(shear);
        build(1.0, shear);
        for (int k = 0; k < 4; ++k)
            for (int j = 1; j <= g.NG; ++j)
                for (int i = 2; i < g.NR; ++i)
                    ASSERT_EQ(tpcof[k](i, j), 0.0) << k << " " << i << "," << j;
    }
}

// Compares whole tables byte by byte, boundary rows included, and also checks the sign pairs
// TPCOF1 = -TPCOF4 and TPCOF2 = -TPCOF3.
TEST_F(CoefficientTables, ToroidalWeightsAreThePoloidalOnesBitForBit) {
    build(0.5, -1000.0);
    const std::size_t bytes = pcoef[0].v.size() * sizeof(double);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(std::memcmp(tcoef[k].data(), pcoef[k].data(), bytes), 0)
            << "weight " << k + 1;
    EXPECT_EQ(std::memcmp(tpcof[4].data(), pcoef[5].data(), bytes), 0);
    for (int j = 1; j <= g.NG; ++j)
        for (int i = 2; i < g.NR; ++i) {
            ASSERT_EQ(tpcof[0](i, j), -tpcof[3](i, j)) << i << "," << j;
            ASSERT_EQ(tpcof[1](i, j), -tpcof[2](i, j)) << i << "," << j;
        }
}

// There are 17 tables: under, six from pcoef, five from tcoef and five from tpcof. Rows 1 and NR
// must keep the sentinel, and every interior point must be written.
TEST_F(CoefficientTables, WritesInteriorRowsOnly) {
    build(0.5, -1000.0);
    std::vector<Field*> all{&under};
    for (auto* set : {&pcoef, &tcoef, &tpcof})
        for (Field& f : *set) all.push_back(&f);
    ASSERT_EQ(all.size(), 17u);
    for (std::size_t t = 0; t < all.size(); ++t)
        for (int j = 1; j <= g.NG; ++j) {
            ASSERT_EQ((*all[t])(1, j), kSentinel) << "table " << t;
            ASSERT_EQ((*all[t])(g.NR, j), kSentinel) << "table " << t;
            for (int i = 2; i < g.NR; ++i)
                ASSERT_NE((*all[t])(i, j), kSentinel) << "table " << t;
        }
}

// Two or fewer rows leave no interior row, and zero or negative columns leave nothing to loop
// over. In every case all tables, alpha0 included, must stay at the sentinel.
TEST_F(CoefficientTables, DegenerateExtentsTouchNothing) {
    struct Case { int nr, ng; } cases[] = {{2, 400}, {1, 400}, {0, 400},
                                           {101, 0}, {101, -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "NR=" << c.nr << " NG=" << c.ng);
        build(0.5, -1000.0, c.nr, c.ng);
        auto untouched = [](const std::vector<double>& v) {
            return std::all_of(v.begin(), v.end(),
                               [](double x) { return x == kSentinel; });
        };
        for (auto* set : {&pcoef, &tcoef, &tpcof})
            for (Field& f : *set) EXPECT_TRUE(untouched(f.v));
        EXPECT_TRUE(untouched(under.v));
        EXPECT_TRUE(untouched(alpha0));
    }
}

// The expected sum 1 - 2*under*whsn follows from the weight formulas. whsn is positive, so the sum
// must stay below one; 16 eps allows for rounding over five additions.
TEST_F(CoefficientTables, WeightsSumToOneLessTheHsnTerm) {
    build(0.5, -1000.0);
    const double eps = 2.220446049250313e-16;
    for (int j = 1; j <= g.NG; ++j)
        for (int i = 2; i < g.NR; ++i) {
            double sum = 0.0;
            for (int k = 0; k < 5; ++k) sum += pcoef[k](i, j);
            const double expected =
                1 - 2 * under(i, j) * evaluate(g, i, j, 0.0).whsn;
            ASSERT_NEAR(sum, expected, 16 * eps) << i << "," << j;
            ASSERT_LT(sum, 1.0) << i << "," << j;
        }
}

// alpha0 must equal alpha*SN exactly. Column 1 has SN zero, so the profile, QTHETA and the
// SN-proportional couplings TPCOF1 and TPCOF4 all vanish there, and alpha 0 gives a zero profile
// everywhere.
TEST_F(CoefficientTables, AlphaProfileAndColumnOne) {
    build(2.75, -1000.0);
    for (int j = 1; j <= g.NG; ++j)
        ASSERT_EQ(alpha0[j - 1], 2.75 * g.SN[j - 1]) << j;
    EXPECT_EQ(alpha0[0], 0.0);
    for (int i = 2; i < g.NR; ++i) {
        EXPECT_EQ(pcoef[1](i, 1), pcoef[2](i, 1)) << i;  // QTHETA = 0
        EXPECT_EQ(tpcof[0](i, 1), 0.0) << i;
        EXPECT_EQ(tpcof[3](i, 1), 0.0) << i;
    }
    build(0.0, -1000.0);
    for (int j = 1; j <= g.NG; ++j) ASSERT_EQ(alpha0[j - 1], 0.0) << j;
}

}  // namespace

// The field energies ten and pen, and the parity diagnostics built on them.
// Expected values come from direct evaluations of the quadrature written
// here independently: per grid point for ten, per cell and corner for pen.
#include "grid_fixture.hpp"
#include "pelmox.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// Quiet NaN marks values that no energy routine may read: a single read would turn the sum into
// NaN and fail the comparison.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Extents, spacings and tables as the energy routines receive them.
struct Geometry {
    // Row count (radial index i) and column count (angular index j); every index in these tests is
    // 1-based.
    int NR, NG;
    double DR, DTHETA, PI, ETA0;
    const double *HSN, *HCS, *SN, *CS;

    // Row 1 sits at r = 0, so weight() divides by zero there and every quadrature here starts at
    // row 2; with DR = 0.01, row 101 is r = 1.
    double r(int i) const { return (i - 1) * DR; }
    double hfac(int i, int j) const { return HCS[i - 1] - CS[j - 1]; }
    double weight(int i, int j) const {
        // Point weight HSN / (hfac^3 r), read from the shared row and column tables with 1-based
        // indices shifted to 0-based.
        return HSN[i - 1] / (std::pow(hfac(i, j), 3) * r(i));
    }
};

// The Geometry only points into the tables' vectors, so the GridTables must outlive every Geometry
// made from it.
Geometry program_grid(const GridTables& g) {
    return {g.NR, g.NG, g.c.DR, g.c.DTHETA, g.PI, g.ETA0,
            g.HSN.data(), g.HCS.data(), g.SN.data(), g.CS.data()};
}

// A coarse grid over the same cross-section (r from 0 to 1, ETA0 = 1).
struct SmallGrid {
    std::vector<double> HSN, HCS, SN, CS;
    // geo points into this object's own vectors, so a SmallGrid must stay alive, and unmoved, for
    // as long as any copy of geo is used.
    Geometry geo;
    SmallGrid(int nr, int ng) : HSN(nr), HCS(nr), SN(ng), CS(ng) {
        const double pi = 3.141592653589793;
        // DR = 1/(nr-1) puts row nr at r = 1, and DTHETA = 2 pi / ng covers one full turn; for nr
        // = 6, DR = 0.2.
        geo = {nr, ng, 1.0 / (nr - 1), 2 * pi / ng, pi, 1.0,
               HSN.data(), HCS.data(), SN.data(), CS.data()};
        // Starts at row 2 because ln r(1) = ln 0; row 1 of HSN and HCS keeps the zero the vectors
        // were built with.
        for (int i = 2; i <= nr; ++i) {
            // ETA0 = 1, so eta = 1 on the outer row (r = 1) and grows toward the axis.
            const double eta = 1.0 - std::log(geo.r(i));
            HSN[i - 1] = std::sinh(eta);
            HCS[i - 1] = std::cosh(eta);
        }
        for (int j = 1; j <= ng; ++j) {
            SN[j - 1] = std::sin((j - 1) * geo.DTHETA);
            CS[j - 1] = std::cos((j - 1) * geo.DTHETA);
        }
    }
};

// Passes the geometry in the argument order of ten and pen, which share one signature apart from
// the name.
double call_ten(const Geometry& g, const double* f) {
    return ten(f, g.NR, g.NG, g.ETA0, g.DR, g.DTHETA, g.PI, g.HSN, g.HCS,
               g.SN, g.CS);
}
double call_pen(const Geometry& g, const double* f) {
    return pen(f, g.NR, g.NG, g.ETA0, g.DR, g.DTHETA, g.PI, g.HSN, g.HCS,
               g.SN, g.CS);
}

// Generic values on rows 2..NR; row 1, which no energy reads, holds NaN.
Field random_field(const Geometry& g, unsigned seed) {
    // A fixed seed makes each field, and so each expected value, the same on every run.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Field f(g.NR, g.NG);
    for (int j = 1; j <= g.NG; ++j) {
        // Row 1 gets NaN, so any routine that reads the axis row would produce NaN instead of a
        // finite energy.
        f(1, j) = kNaN;
        for (int i = 2; i <= g.NR; ++i)
            f(i, j) = u(gen) + std::sin(0.1 * i + 0.3 * j);
    }
    return f;
}

// Trapezoidal rule per grid point: end rows 2 and NR half weight.
double reference_ten(const Geometry& g, const Field& t) {
    double sum = 0.0;
    for (int i = 2; i <= g.NR; ++i) {
        // Relative weights 1 on the end rows and 2 inside; columns need no end correction because
        // theta is periodic.
        const double half = (i == 2 || i == g.NR) ? 1.0 : 2.0;
        for (int j = 1; j <= g.NG; ++j)
            sum += half * g.weight(i, j) * t(i, j) * t(i, j);
    }
    return sum * g.PI * g.DR * g.DTHETA;
}

// Per cell and corner; theta-derivative of the cell's lower row at the
// corner's column, r-derivative of the cell's left column at the corner's
// row, one-sided second-order r-differences on rows 2 and NR.
double reference_pen(const Geometry& g, const Field& p) {
    // Maps any column onto 1..NG periodically; with NG = 400, wrap(0) = 400 and wrap(401) = 1.
    // Adding NG keeps the % operand non-negative for j down to 1-NG.
    auto wrap = [&](int j) { return (j - 1 + g.NG) % g.NG + 1; };
    auto d_theta = [&](int i, int j) {
        return (p(i, wrap(j + 1)) - p(i, wrap(j - 1))) / (2 * g.DTHETA);
    };
    auto d_r = [&](int i, int j) {
        const int n = g.NR;
        // At row 2 the one-sided difference reads rows 2, 3 and 4, so pen needs at least four
        // rows.
        if (i == 2) return (-3 * p(2, j) + 4 * p(3, j) - p(4, j)) / (2 * g.DR);
        if (i == n)
            return (3 * p(n, j) - 4 * p(n - 1, j) + p(n - 2, j)) / (2 * g.DR);
        return (p(i + 1, j) - p(i - 1, j)) / (2 * g.DR);
    };
    double total = 0.0;
    // Cell k spans rows k and k+1, and cell l spans column l and the next one, with column NG
    // wrapping to 1; each of the four corners adds a full term.
    for (int k = 2; k < g.NR; ++k)
        for (int l = 1; l <= g.NG; ++l)
            for (int di = 0; di < 2; ++di)
                for (int dj = 0; dj < 2; ++dj) {
                    const int i = k + di, j = wrap(l + dj);
                    const double hf = g.hfac(i, j);
                    // The theta-derivative is taken on the cell's lower row k, but at the corner's
                    // column j.
                    const double b_eta =
                        hf * d_theta(k, j) - g.SN[j - 1] * p(i, j);
                    // The r-derivative is taken on the cell's left column l, but at the corner's
                    // row i.
                    const double b_theta =
                        g.r(i) * hf * d_r(i, l) -
                        (1 - g.HCS[i - 1] * g.CS[j - 1]) * p(i, j) /
                            g.HSN[i - 1];
                    total += g.weight(i, j) *
                             (b_eta * b_eta + b_theta * b_theta);
                }
    // Sum of corner terms is scaled by PI * DR * DTHETA, the same factor as in reference_ten.
    return total * g.PI * g.DR * g.DTHETA;
}

class Energies : public testing::Test {
protected:
    GridTables tables;
    // Initialised after tables only because tables is declared first; reordering the members would
    // read unbuilt vectors.
    Geometry g = program_grid(tables);
};

// A single unit entry leaves one term of the sum, factor * PI * DR * DTHETA * weight; the factor
// is 1 on rows 2 and 101, the end rows of the 101-row grid, and 2 on rows inside.
TEST_F(Energies, TenOfASinglePoint) {
    struct Case { int i, j; double factor; } cases[] = {
        {2, 1, 1.0},    {2, 400, 1.0},   {3, 1, 2.0},  {3, 17, 2.0},
        {51, 201, 2.0}, {100, 400, 2.0}, {101, 1, 1.0}, {101, 137, 1.0},
        {50, 399, 2.0}};
    for (const Case& c : cases) {
        // The expected value assumes a new Field is zero everywhere except the one entry set
        // below.
        Field t(g.NR, g.NG);
        t(c.i, c.j) = 1.0;
        const double expected =
            c.factor * g.PI * g.DR * g.DTHETA * g.weight(c.i, c.j);
        EXPECT_NEAR(call_ten(g, t.data()), expected, 1e-13 * expected)
            << "row " << c.i << " column " << c.j;
    }
}

TEST_F(Energies, AgreeWithDirectEvaluation) {
    SmallGrid small(6, 8);
    // Runs the same comparison on a coarse 6 by 8 grid and on the program grid.
    for (const Geometry& geo : {small.geo, g}) {
        SCOPED_TRACE(testing::Message() << geo.NR << " x " << geo.NG);
        const Field f = random_field(geo, 7);
        const double t_ref = reference_ten(geo, f);
        const double p_ref = reference_pen(geo, f);
        EXPECT_NEAR(call_ten(geo, f.data()), t_ref, 1e-12 * t_ref);
        EXPECT_NEAR(call_pen(geo, f.data()), p_ref, 1e-12 * p_ref);
    }
}

// Column j maps to (NG+1-j) % NG + 1: for NG = 400, 1 to 1, 2 to 400 and 201 to itself, which is
// theta -> -theta. The weight depends on theta only through cos, so the energy keeps its value.
TEST_F(Energies, TenIsMirrorInvariant) {
    const Field t = random_field(g, 11);
    Field mirrored(g.NR, g.NG);
    for (int j = 1; j <= g.NG; ++j)
        for (int i = 1; i <= g.NR; ++i)
            mirrored(i, j) = t(i, (g.NG + 1 - j) % g.NG + 1);
    const double e = call_ten(g, t.data());
    EXPECT_NEAR(call_ten(g, mirrored.data()), e, 1e-13 * e);
}

// Row 1 holds 0, 1e30 or NaN; an exact 0 is only possible if neither routine reads the axis row.
TEST_F(Energies, ZeroFieldGivesZeroWhateverRowOneHolds) {
    for (double axis : {0.0, 1e30, kNaN}) {
        Field f(g.NR, g.NG);
        for (int j = 1; j <= g.NG; ++j) f(1, j) = axis;
        EXPECT_EQ(call_ten(g, f.data()), 0.0) << axis;
        EXPECT_EQ(call_pen(g, f.data()), 0.0) << axis;
    }
}

// With null pointers for the field and every table, an exact 0 shows that both routines return
// before touching any array when NR <= 2.
TEST_F(Energies, TooFewRowsGiveZeroWithoutReadingArrays) {
    for (int nr : {2, 1, 0, -4}) {
        Geometry none{nr, 400, g.DR, g.DTHETA, g.PI, g.ETA0,
                      nullptr, nullptr, nullptr, nullptr};
        EXPECT_EQ(call_ten(none, nullptr), 0.0) << nr;
        EXPECT_EQ(call_pen(none, nullptr), 0.0) << nr;
    }
    // Three rows leave pen's one-sided differences without their third
    // row: pen gives 0 there, ten integrates its single band of cells.
    SmallGrid three(3, 8);
    const Field f = random_field(three.geo, 3);
    EXPECT_EQ(call_pen(three.geo, f.data()), 0.0);
    const double t_ref = reference_ten(three.geo, f);
    EXPECT_NEAR(call_ten(three.geo, f.data()), t_ref, 1e-12 * t_ref);
}

// A constant field has no derivatives, but the SN * p and (1 - HCS CS) p / HSN terms remain, so
// pen is still positive.
TEST_F(Energies, PenOfAConstantFieldIsPositive) {
    const Field f(g.NR, g.NG, 0.75);
    const double e = call_pen(g, f.data());
    EXPECT_GT(e, 0.0);
    EXPECT_NEAR(e, reference_pen(g, f), 1e-12 * e);
}

// parity on the program grid (or a small one), with the parts prefilled
// with a sentinel so that every element written can be seen.
class Parity : public testing::Test {
protected:
    // Prefilled into the outputs before each run, so an element the routine never writes keeps
    // -777.
    static constexpr double kSentinel = -777.0;
    GridTables tables;
    Geometry g = program_grid(tables);
    Field P{g.NR, g.NG}, T{g.NR, g.NG};
    Field AP{g.NR, g.NG}, SP{g.NR, g.NG}, AT{g.NR, g.NG}, ST{g.NR, g.NG};
    // RP2T starts at 0.25, so tests can see whether parity overwrote it or left it alone.
    double ENERGY = kSentinel, RP2T = 0.25, PARITY_VALUE = kSentinel;
    double ESYM = kSentinel, EANTI = kSentinel;

    // Replaces the geometry and rebuilds all six fields to its size; the SmallGrid behind geo must
    // outlive the fixture's use of g.
    void use(const Geometry& geo) {
        g = geo;
        for (Field* f : {&P, &T, &AP, &SP, &AT, &ST}) *f = Field(g.NR, g.NG);
    }
    void run() {
        // Refilling the four parts with the sentinel on every run stops output left by an earlier
        // run from passing the checks.
        for (Field* f : {&AP, &SP, &AT, &ST}) *f = Field(g.NR, g.NG, kSentinel);
        const double time = 12.5;
        parity(P.data(), T.data(), AP.data(), SP.data(), AT.data(), ST.data(),
               ENERGY, RP2T, PARITY_VALUE, time, g.NR, g.NG, g.ETA0, g.DR,
               g.DTHETA, g.PI, g.HSN, g.HCS, g.SN, g.CS, ESYM, EANTI);
    }
    // f(i, NG+2-j) = sign * f(i, j) on rows 2..NR, generic otherwise.
    void make_mirrored(Field& f, double sign, unsigned seed) {
        // For NG = 400 the loop copies columns 2..200 onto 400..202; self-mirrored columns 1 and
        // 201 keep their random values.
        f = random_field(g, seed);
        for (int j = 2; 2 * j < g.NG + 2; ++j)
            for (int i = 2; i <= g.NR; ++i) f(i, g.NG + 2 - j) = sign * f(i, j);
        // In an odd field a self-mirrored column must equal its own negative, so it is set to 0.
        if (sign < 0)
            for (int i = 2; i <= g.NR; ++i) f(i, 1) = f(i, g.NG / 2 + 1) = 0.0;
    }
    // Poloidal and toroidal energy summed over both parts of the last run.
    double pol() { return call_pen(g, AP.data()) + call_pen(g, SP.data()); }
    double tor() { return call_ten(g, AT.data()) + call_ten(g, ST.data()); }
};

TEST_F(Parity, ZeroFields) {
    // Nonzero axis values paired with zero energies yield 2.0, the value parity gives when no
    // ratio is formed; RP2T stays untouched.
    for (int j = 1; j <= g.NG; ++j) P(1, j) = T(1, j) = 3.0;  // axis row
    run();
    EXPECT_EQ(ESYM, 0.0);
    EXPECT_EQ(EANTI, 0.0);
    EXPECT_EQ(ENERGY, 0.0);
    EXPECT_EQ(PARITY_VALUE, 2.0);
    EXPECT_EQ(RP2T, 0.25);
}

TEST_F(Parity, PureFamilies) {
    struct Case { double p_sign, t_sign, value; } cases[] = {
        {-1.0, 1.0, 1.0}, {1.0, -1.0, -1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        make_mirrored(P, c.p_sign, 1);
        make_mirrored(T, c.t_sign, 2);
        run();
        EXPECT_EQ(c.value > 0 ? EANTI : ESYM, 0.0);
        // The surviving family must exceed 1e-60, the same threshold that RatioThreshold probes.
        EXPECT_GT(c.value > 0 ? ESYM : EANTI, 1e-60);
        EXPECT_EQ(PARITY_VALUE, c.value);
    }
}

TEST_F(Parity, EnergiesOfGenericFields) {
    P = random_field(g, 5);
    T = random_field(g, 6);
    run();
    const double e_t = call_ten(g, T.data());
    EXPECT_NEAR(tor(), e_t, 1e-12 * e_t);  // cross terms cancel in mirror pairs
    // The remainder after the toroidal energy must match the poloidal parts, within a looser
    // relative 1e-10.
    EXPECT_NEAR(ENERGY - e_t, pol(), 1e-10 * ENERGY);
    // Exact equality: ESYM must be formed from the same two energies, added in the same order.
    EXPECT_EQ(ESYM, call_pen(g, SP.data()) + call_ten(g, ST.data()));
    EXPECT_EQ(EANTI, call_pen(g, AP.data()) + call_ten(g, AT.data()));
    EXPECT_DOUBLE_EQ(RP2T, pol() / tor());
    EXPECT_DOUBLE_EQ(PARITY_VALUE, (ESYM - EANTI) / (ESYM + EANTI));
    // Generic fields carry both families, so the value lies strictly inside (-1, 1).
    EXPECT_GT(PARITY_VALUE, -1.0);
    EXPECT_LT(PARITY_VALUE, 1.0);
}

// With T zero the toroidal energy is 0, and RP2T keeps its old 0.25 instead of being divided by
// zero.
TEST_F(Parity, ZeroToroidalFieldKeepsRatio) {
    P = random_field(g, 8);
    run();
    EXPECT_EQ(RP2T, 0.25);
    EXPECT_DOUBLE_EQ(ENERGY, pol());
    EXPECT_GT(ENERGY, 0.0);
    EXPECT_DOUBLE_EQ(PARITY_VALUE, (ESYM - EANTI) / (ESYM + EANTI));
}

TEST_F(Parity, RatioThreshold) {
    // T only at (51, 1), a self-mirrored column: toroidal energy f * 1e-60.
    const double unit = 2 * g.PI * g.DR * g.DTHETA * g.weight(51, 1);
    struct Case { double f; double rp2t; } cases[] = {{1.5, 0.0}, {0.5, 0.25}};
    for (const Case& c : cases) {
        RP2T = 0.25;
        // Squared and times unit this gives toroidal energy f * 1e-60: 1.5e-60 lies above the
        // threshold and 0.5e-60 below it.
        T(51, 1) = std::sqrt(c.f * 1.0E-60 / unit);
        run();
        // Above the threshold P is zero, so RP2T = 0 / tor = 0.0; below it RP2T stays 0.25.
        EXPECT_EQ(RP2T, c.rp2t) << c.f;
        // Column 1 mirrors onto itself, so all of T lands in ST: ESYM > 0, EANTI = 0, value 1.
        // Below the threshold the value is 2.0.
        EXPECT_EQ(PARITY_VALUE, c.f > 1 ? 1.0 : 2.0) << c.f;
    }
}

TEST_F(Parity, NotANumber) {
    for (Field* bad : {&P, &T}) {
        P = random_field(g, 9);
        T = random_field(g, 10);
        RP2T = 0.25;
        (*bad)(50, 30) = kNaN;
        run();
        EXPECT_EQ(PARITY_VALUE, 2.0);
        if (bad == &T) {
            EXPECT_EQ(RP2T, 0.25);  // toroidal energy not a number
        } else {
            // A NaN in P makes the poloidal energy NaN, and the ratio carries it into RP2T.
            EXPECT_TRUE(std::isnan(RP2T));
        }
    }
}

// Symmetries of the four parts and the columns that mirror onto themselves.
void expect_parts(const Field& P, const Field& T,
                  const Field& AP, const Field& SP, const Field& AT,
                  const Field& ST, const std::vector<int>& self) {
    const int nr = P.nr, ng = P.ng;
    for (int j = 1; j <= ng; ++j) {
        // Mirror partner of column j, the same mapping as in TenIsMirrorInvariant.
        const int m = (ng + 1 - j) % ng + 1;
        // On the axis row every column of AP and ST carries the input's column NG value, while SP
        // and AT hold 0.
        EXPECT_EQ(AP(1, j), P(1, ng)) << j;
        EXPECT_EQ(ST(1, j), T(1, ng)) << j;
        EXPECT_EQ(SP(1, j), 0.0) << j;
        EXPECT_EQ(AT(1, j), 0.0) << j;
        for (int i = 2; i <= nr; ++i) {
            // ASSERT stops at the first bad point instead of reporting thousands of them.
            ASSERT_EQ(AP(i, j), AP(i, m)) << i << "," << j;
            ASSERT_EQ(SP(i, j), -SP(i, m)) << i << "," << j;
            ASSERT_EQ(AT(i, j), -AT(i, m)) << i << "," << j;
            ASSERT_EQ(ST(i, j), ST(i, m)) << i << "," << j;
            // The two parts must add back to the input to within rounding (4e-15).
            ASSERT_NEAR(AP(i, j) + SP(i, j), P(i, j), 4e-15) << i << "," << j;
            ASSERT_NEAR(ST(i, j) + AT(i, j), T(i, j), 4e-15) << i << "," << j;
        }
    }
    // A self-mirrored column goes whole into the even part, and its odd part is 0.
    for (int j : self)
        for (int i = 2; i <= nr; ++i) {
            EXPECT_EQ(AP(i, j), P(i, j));
            EXPECT_EQ(ST(i, j), T(i, j));
            EXPECT_EQ(SP(i, j), 0.0);
            EXPECT_EQ(AT(i, j), 0.0);
        }
}

TEST_F(Parity, PartsOnTheProgramGrid) {
    P = random_field(g, 12);
    T = random_field(g, 13);
    // Distinct axis values per column show which column parity copies into row 1.
    for (int j = 1; j <= g.NG; ++j) P(1, j) = T(1, j) = j;  // axis row
    run();
    // For NG = 400 the self-mirrored columns are 1 and 201.
    expect_parts(P, T, AP, SP, AT, ST, {1, g.NG / 2 + 1});
}

// With NG = 5 the pairs are 2/5 and 3/4; NG/2 + 1 = 3 is not its own mirror here.
TEST_F(Parity, OddColumnCountPairsEveryColumnButTheFirst) {
    SmallGrid small(6, 5);
    use(small.geo);
    P = random_field(g, 14);
    T = random_field(g, 15);
    for (int j = 1; j <= g.NG; ++j) P(1, j) = T(1, j) = -j;
    run();
    expect_parts(P, T, AP, SP, AT, ST, {1});
    // Nonzero odd parts in column 3 show it was paired with column 4, not treated as
    // self-mirrored.
    EXPECT_NE(SP(2, 3), 0.0);  // column 3 pairs with column 4
    EXPECT_NE(AT(2, 3), 0.0);
}

}  // namespace

// Global state, local split and drivers of the step-routine tests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>

#include "pelmox.hpp"
#include "step_fixture.hpp"

namespace steps_test {

namespace {

// Blocks start as NaN, so any entry that split does not fill and a routine then reads turns its
// result NaN, which the bit comparisons catch.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Draws n values in [lo, hi) from the shared generator, so the order of calls in make_global fixes
// which values each field gets for a seed; reordering them changes every later field.
Field random_field(std::mt19937_64& rng, std::size_t n, double lo, double hi) {
    std::uniform_real_distribution<double> dist(lo, hi);
    Field f(n);
    for (double& x : f) x = dist(rng);
    return f;
}

// sum over a few angular modes of a radial shape that is not zero on the
// axis row, so rows 1 and NR carry values too.
Field smooth_field(const Global& g, double scale, double phase) {
    // Modes 1, 2 and 5, each shifted by phase times (m + 1). At theta 0 (column 1) the angular
    // factor is the sum of amps[m] * cos(phase * (m + 1)), and at r = 0 (row 1) the radial factor
    // is 0.2.
    static const int modes[] = {1, 2, 5};
    static const double amps[] = {1.0, 0.4, 0.15};
    Field f(grid::NPOINTS);
    for (int j = 1; j <= NG; ++j) {
        const double theta = (j - 1) * g.DTHETA;
        double angular = 0.0;
        for (int m = 0; m < 3; ++m)
            angular += amps[m] * std::cos(modes[m] * theta + phase * (m + 1));
        for (int i = 1; i <= NR; ++i) {
            const double r = (i - 1) * g.DR;
            f[grid::at(i, j, NR)] = scale * (0.2 + r * (1.0 - 0.5 * r)) * angular;
        }
    }
    return f;
}

}  // namespace

Global make_global(unsigned seed) {
    Global g;
    const double pi = 3.141592653589793;
    // Built with pi and 1.0, the values the test files put in par[0] and par[1].
    const grid::Constants c = grid::constants(pi, 1.0);
    g.DR = c.DR;
    g.DTHETA = c.DTHETA;
    g.DT = c.DT;
    // The tables must be sized before fill_tables writes through their pointers: NR radial entries
    // and NG angular ones.
    g.HCS.assign(NR, 0.0);
    g.HSN.assign(NR, 0.0);
    g.CS.assign(NG, 0.0);
    g.SN.assign(NG, 0.0);
    grid::fill_tables(1.0, g.DR, g.DTHETA, g.HCS.data(), g.HSN.data(),
                      g.CS.data(), g.SN.data());

    // One generator serves every random field in this order, with DIFFA drawn last. UNDER stays in
    // [0.2, 1), so it is positive and away from zero. BOUND holds NG rows of 2 * NG entries,
    // indexed grid::at(j, k, NG).
    std::mt19937_64 rng(seed);
    for (Field& f : g.PCOEF) f = random_field(rng, grid::NPOINTS, -1.0, 1.0);
    for (Field& f : g.TCOEF) f = random_field(rng, grid::NPOINTS, -1.0, 1.0);
    for (Field& f : g.TPCOF) f = random_field(rng, grid::NPOINTS, -1.0, 1.0);
    g.PTCOF5 = random_field(rng, grid::NPOINTS, -1.0, 1.0);
    g.UNDER = random_field(rng, grid::NPOINTS, 0.2, 1.0);
    g.ALPHA0 = random_field(rng, NG, -3.0, 3.0);
    g.BOUND = random_field(rng, 2 * NG * NG, -1.0, 1.0);

    // Near-equal scales and phases make each previous level close to, but not equal to, its
    // current level.
    g.PZERO = smooth_field(g, 1.0, 0.3);
    g.PMINUS = smooth_field(g, 0.97, 0.31);
    g.TZERO = smooth_field(g, 2.0, 1.1);
    g.TMINUS = smooth_field(g, 1.9, 1.12);
    g.ALPHA = smooth_field(g, 1.5, 2.0);
    g.DIFFA = random_field(rng, grid::NPOINTS, -0.1, 0.1);
    return g;
}

// split also calls this for l = 0 and nloc + 1, so ghost columns map to global columns just
// outside the own range.
int Local::global_col(int l) const { return wrap(jfirst + l - 1); }

// In a ghosted block, local column l is stored in column l + 1. So l = 0 is the left ghost and
// nloc + 1 the right one.
double& Local::at(Field& f, bool ghosted, int i, int l) {
    return f[grid::at(i, l + (ghosted ? 1 : 0), NR)];
}

double Local::at(const Field& f, bool ghosted, int i, int l) {
    return f[grid::at(i, l + (ghosted ? 1 : 0), NR)];
}

// nloc is NG / nprocs rounded down, so every column is owned only when nprocs divides NG. jglobal
// holds each process's first column, then each one's last. With nloc = 100, process 1 gets 101 and
// 200.
Local split(const Global& g) {
    Local b;
    MPI_Comm_size(MPI_COMM_WORLD, &b.nprocs);
    MPI_Comm_rank(MPI_COMM_WORLD, &b.rank);
    b.nloc = NG / b.nprocs;
    b.jglobal.resize(2 * b.nprocs);
    for (int p = 0; p < b.nprocs; ++p) {
        b.jglobal[p] = p * b.nloc + 1;
        b.jglobal[b.nprocs + p] = (p + 1) * b.nloc;
    }
    b.jfirst = b.jglobal[b.rank];

    // alpha, pzero and tzero carry one extra NR-row column on each side; the other blocks hold
    // only own columns.
    const std::size_t own = static_cast<std::size_t>(NR) * b.nloc;
    const std::size_t ghosted = own + 2 * NR;
    b.alpha.assign(ghosted, NaN);
    b.pzero.assign(ghosted, NaN);
    b.tzero.assign(ghosted, NaN);
    b.diffa.assign(own, NaN);
    b.pplus.assign(own, NaN);
    b.tplus.assign(own, NaN);
    b.pminus.assign(own, NaN);
    b.tminus.assign(own, NaN);
    b.alas2.assign(2 * NG, NaN);
    // pzero and tzero ghosts are copied from the neighbouring global columns. alpha's ghost
    // columns and alas2 are left NaN here.
    for (int l = 0; l <= b.nloc + 1; ++l) {
        const int j = b.global_col(l);
        const bool own_col = l >= 1 && l <= b.nloc;
        for (int i = 1; i <= NR; ++i) {
            Local::at(b.pzero, true, i, l) = gat(g.PZERO, i, j);
            Local::at(b.tzero, true, i, l) = gat(g.TZERO, i, j);
            if (!own_col) continue;
            Local::at(b.alpha, true, i, l) = gat(g.ALPHA, i, j);
            Local::at(b.diffa, false, i, l) = gat(g.DIFFA, i, j);
            Local::at(b.pminus, false, i, l) = gat(g.PMINUS, i, j);
            Local::at(b.tminus, false, i, l) = gat(g.TMINUS, i, j);
        }
    }
    return b;
}

// Coefficient fields go in at full grid size, while level fields are this process's blocks.
// npstep's results land in b.pplus, b.diffa, b.alpha and b.alas2.
void run_npstep(const Global& g, Local& b) {
    const int nr = NR, ng = NG;
    const MPI_Comm comm = MPI_COMM_WORLD;
    npstep(g.PCOEF[0].data(), g.PCOEF[1].data(), g.PCOEF[2].data(),
           g.PCOEF[3].data(), g.PCOEF[4].data(), g.PTCOF5.data(),
           b.pminus.data(), b.pzero.data(), b.pplus.data(), b.tzero.data(),
           b.diffa.data(), g.UNDER.data(), g.ALPHA0.data(), b.alpha.data(),
           b.alas2.data(), g.BOUND.data(), g.DR, g.DTHETA, g.DT, g.RSTART,
           nr, ng, g.IQ, g.HSN.data(), g.HCS.data(), g.SN.data(),
           g.CS.data(), comm, b.jglobal.data(), b.nprocs, b.nloc);
}

// Reads b.alpha and b.diffa as npstep leaves them, so it must follow run_npstep on the same block,
// as in the StepPair test.
void run_tirvan(const Global& g, Local& b) {
    const int nr = NR, ng = NG;
    const MPI_Comm comm = MPI_COMM_WORLD;
    tirvan(g.TCOEF[0].data(), g.TCOEF[1].data(), g.TCOEF[2].data(),
           g.TCOEF[3].data(), g.TCOEF[4].data(), g.TPCOF[0].data(),
           g.TPCOF[1].data(), g.TPCOF[2].data(), g.TPCOF[3].data(),
           g.TPCOF[4].data(), b.tminus.data(), b.tzero.data(),
           b.tplus.data(), b.pzero.data(), g.DR, g.DTHETA, g.DT, nr, ng,
           g.RSTART, g.IQ, b.diffa.data(), g.UNDER.data(), g.ALPHA0.data(),
           b.alpha.data(), g.HSN.data(), g.HCS.data(), g.SN.data(),
           g.CS.data(), comm, b.jglobal.data(), b.nprocs, b.nloc);
}

// Compares representations: equal NaN bit patterns match, while 0.0 and -0.0 do not.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Counts every mismatch but describes only the first, and only when where is not null.
int count_mismatches(const Local& b, const Field& block, bool ghosted,
                     const Field& ref, int row_from, int row_to,
                     std::string* where) {
    int n = 0;
    for (int l = 1; l <= b.nloc; ++l)
        for (int i = row_from; i <= row_to; ++i) {
            const double got = Local::at(block, ghosted, i, l);
            const double want = gat(ref, i, b.global_col(l));
            if (same_bits(got, want)) continue;
            if (n++ == 0 && where) {
                std::ostringstream s;
                s.precision(17);
                s << "rank " << b.rank << " row " << i << " global column "
                  << b.global_col(l) << ": got " << got << ", want " << want;
                *where = s.str();
            }
        }
    return n;
}

// Collective, so every process must call it. The global min and max both equal v only when all
// processes hold v.
bool same_on_all_processes(double v) {
    double lo = 0.0, hi = 0.0;
    MPI_Allreduce(&v, &lo, 1, MPI_DOUBLE, MPI_MIN, MPI_COMM_WORLD);
    MPI_Allreduce(&v, &hi, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    return same_bits(lo, v) && same_bits(hi, v);
}

// The axis mean of a block: one value in every own column, the same on
// every process, and within rounding of the reference mean.
void expect_axis_row(const Local& b, const Field& block, bool ghosted,
                     const Field& ref, const char* what) {
    // The reference value is local column 1's axis entry; every other own column must match it bit
    // for bit.
    const double v = Local::at(block, ghosted, 1, 1);
    for (int l = 2; l <= b.nloc; ++l)
        EXPECT_TRUE(same_bits(Local::at(block, ghosted, 1, l), v))
            << what << " row 1, local column " << l;
    // The tolerance is 1e-13 times the mean magnitude of row 2. For example, a mean magnitude of
    // 0.5 gives 5e-14.
    double scale = 0.0;
    for (int j = 1; j <= NG; ++j) scale += std::fabs(gat(ref, 2, j));
    EXPECT_NEAR(v, gat(ref, 1, 1), 1e-13 * scale / NG) << what;
    if (b.nprocs == 1) {  // one partial sum: the reference's own order
        EXPECT_TRUE(same_bits(v, gat(ref, 1, 1))) << what;
    }
    EXPECT_TRUE(same_on_all_processes(v)) << what;
}

// where stays empty when nothing differs, so the message only explains a failure.
void expect_rows_match(const Local& b, const Field& block, bool ghosted,
                       const Field& ref, int from, int to, const char* what) {
    std::string where;
    EXPECT_EQ(count_mismatches(b, block, ghosted, ref, from, to, &where), 0)
        << what << ", first at " << where;
}

}  // namespace steps_test

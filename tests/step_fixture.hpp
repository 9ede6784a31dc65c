// Test fixture for the two step routines: a global state (tables, fields
// and the alpha/difference blocks that tirvan reads) that every process
// builds identically, its split into the local blocks of the running
// process count, drivers that call npstep and tirvan with all their
// arguments, and a serial reference of both steps over the full grid.
#pragma once

#include <mpi.h>

#include <string>
#include <vector>

#include "grid.hpp"

namespace steps_test {

using Field = std::vector<double>;
using grid::NG;
using grid::NR;

// Every array of the run at full size, indexed by global column.
struct Global {
    double DR = 0, DTHETA = 0, DT = 0, RSTART = 0.0;
    int IQ = 1;
    Field HCS, HSN, CS, SN;
    Field PCOEF[5], PTCOF5, TCOEF[5], TPCOF[5], UNDER, ALPHA0, BOUND;
    Field PMINUS, PZERO, TMINUS, TZERO;
    Field ALPHA, DIFFA;  // what npstep would leave, as tirvan's input
};

// Grid tables from the grid constants; random coefficient tables and
// response matrix; smooth fields made of a few angular modes. Same seed,
// same state on every process.
Global make_global(unsigned seed);

// The local blocks of one process. pzero, tzero and alpha carry the ghost
// columns 0 and nloc+1; the others hold columns 1..nloc.
struct Local {
    int nprocs = 0, rank = 0, nloc = 0, jfirst = 0;
    std::vector<int> jglobal;  // JGLOBAL(p, 1) at [p], JGLOBAL(p, 2) at [nprocs + p]
    Field alpha, diffa, pplus, tplus, pzero, tzero, pminus, tminus, alas2;

    // Global column of local column l (0 and nloc+1 wrap around).
    int global_col(int l) const;
    // Element (i, l) of a block; ghosted blocks accept l = 0..nloc+1.
    static double& at(Field& f, bool ghosted, int i, int l);
    static double at(const Field& f, bool ghosted, int i, int l);
};

// Own columns of the global state on MPI_COMM_WORLD's process count, ghost
// columns of P and T from the global fields, the own columns of alpha and
// of the difference block from g.ALPHA and g.DIFFA. The ghost columns of
// alpha and every element of the output blocks are NaN.
Local split(const Global& g);

void run_npstep(const Global& g, Local& b);
void run_tirvan(const Global& g, Local& b);

// Serial reference of npstep over all NG columns (NR x NG arrays, ALAS2
// 2*NG values). Rows 1 and NR of DIFFA keep g.DIFFA.
struct PoloidalResult {
    Field ALPHA, PPLUS, DIFFA, ALAS2;
};
PoloidalResult reference_npstep(const Global& g);

// Serial reference of tirvan with the given alpha and difference arrays.
Field reference_tirvan(const Global& g, const Field& ALPHA, const Field& DIFFA);

// Global column j, periodic.
inline int wrap(int j) { return (j - 1 + NG) % NG + 1; }
inline double& gat(Field& f, int i, int j) { return f[grid::at(i, wrap(j), NR)]; }
inline double gat(const Field& f, int i, int j) { return f[grid::at(i, wrap(j), NR)]; }

// Bitwise equality (so -0.0 differs from +0.0 and NaN equals itself).
bool same_bits(double a, double b);

// Number of own-column elements (rows from..to) where the block differs in
// any bit from the global reference; the first one is described in *where.
int count_mismatches(const Local& b, const Field& block, bool ghosted,
                     const Field& ref, int row_from, int row_to,
                     std::string* where);

// Collective: true when v is the same on every process.
bool same_on_all_processes(double v);

// gtest checks: rows from..to of the own columns agree in every bit with
// the reference; row 1 holds one value in every own column, the same on
// every process, within rounding of the reference mean (the order of the
// global sum decides its last bits).
void expect_rows_match(const Local& b, const Field& block, bool ghosted,
                       const Field& ref, int from, int to, const char* what);
void expect_axis_row(const Local& b, const Field& block, bool ghosted,
                     const Field& ref, const char* what);

}  // namespace steps_test

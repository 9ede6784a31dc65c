// npstep: one poloidal time step on the columns of this process.
//
// From P at levels n and n-1 and T at level n it makes the quenched alpha
// (SUB_ALPHA), the new P (SUB_PPLUS) and the difference term SUB_DIFFA
// that the toroidal step reads. The outer row of the new P comes from the
// response matrix BOUND applied to the new rows NR-2 and NR-1 of all
// columns; the axis rows of alpha and of the new P are means over all
// columns. Message calls, in this order: Comm_rank, Allreduce (alpha axis),
// Allgather (rows next to the outer row), Allreduce (P axis).
//
// The row loops are the inner loops and run along the storage order; the
// operations inside each formula keep their grouping, so a column gives
// the same bits whichever process owns it.

#include <alloca.h>
#include <mpi.h>

#include "axis.hpp"
#include "grid.hpp"
#include "pelmox.hpp"

namespace {

using grid::at;

// What one call reads, with the blocks that carry ghost columns rebased to
// their column 1. Coefficient tables are indexed by global column.
struct PoloidalStep {
    const double* PCOEF1;
    const double* PCOEF2;
    const double* PCOEF3;
    const double* PCOEF4;
    const double* PCOEF5;
    const double* PTCOF5;
    const double* UNDER;
    const double* PMINUS;  // local, columns 1..NLOC
    const double* PZERO;   // local, columns 0..NLOC+1
    const double* TZERO;   // local, columns 0..NLOC+1
    const double* ALPHA0;
    const double* HSN;
    const double* HCS;
    const double* SN;
    const double* CS;
    double DR, DTHETA, DT, IQ;
    int NR, JFIRST;
};

// Quenched alpha of local column l on rows 2..NR-1: ALPHA0 over one plus
// IQ times the squared field strength T^2 + B_ETA^2 + B_THETA^2.
void quench_column(const PoloidalStep& s, int l, double* alpha_col) {
    const int nr = s.NR;
    const int j = s.JFIRST + l - 1;
    const double* __restrict p = s.PZERO + at(1, l, nr);
    const double* __restrict pl = s.PZERO + at(1, l - 1, nr);
    const double* __restrict pr = s.PZERO + at(1, l + 1, nr);
    const double* __restrict t = s.TZERO + at(1, l, nr);
    const double* __restrict hcs = s.HCS;
    const double* __restrict hsn = s.HSN;
    double* __restrict a = alpha_col;
    const double cs = s.CS[j - 1];
    const double sn = s.SN[j - 1];
    const double alpha0 = s.ALPHA0[j - 1];
    const double dr = s.DR;
    const double dtheta = s.DTHETA;
    const double half_dr = 0.5 * s.DR;
    const double iq = s.IQ;
#pragma GCC ivdep
    for (int k = 1; k < nr - 1; ++k) {  // row i = k + 1
        const double hfac = hcs[k] - cs;
        const double b_eta =
            ((hfac * 0.5) * (pr[k] - pl[k])) / dtheta - sn * p[k];
        const double b_theta =
            (((hfac * half_dr) * static_cast<double>(k)) * (p[k + 1] - p[k - 1])) / dr -
            ((1.0 - hcs[k] * cs) * p[k]) / hsn[k];
        a[k] = alpha0 /
               ((((t[k] * t[k] + b_eta * b_eta) + b_theta * b_theta) * iq) + 1.0);
    }
}

// New P of local column l on rows 2..NR-1 (five DuFort-Frankel terms and
// the alpha source), and the difference term that the toroidal step uses.
void update_column(const PoloidalStep& s, int l, const double* alpha_col,
                   double* pplus_col, double* diffa_col) {
    const int nr = s.NR;
    const std::ptrdiff_t jcol = at(1, s.JFIRST + l - 1, nr);
    const double* __restrict c1 = s.PCOEF1 + jcol;
    const double* __restrict c2 = s.PCOEF2 + jcol;
    const double* __restrict c3 = s.PCOEF3 + jcol;
    const double* __restrict c4 = s.PCOEF4 + jcol;
    const double* __restrict c5 = s.PCOEF5 + jcol;
    const double* __restrict ct = s.PTCOF5 + jcol;
    const double* __restrict u = s.UNDER + jcol;
    const double* __restrict p = s.PZERO + at(1, l, nr);
    const double* __restrict pl = s.PZERO + at(1, l - 1, nr);
    const double* __restrict pr = s.PZERO + at(1, l + 1, nr);
    const double* __restrict pm = s.PMINUS + at(1, l, nr);
    const double* __restrict t = s.TZERO + at(1, l, nr);
    const double* __restrict a = alpha_col;
    double* __restrict pp = pplus_col;
    double* __restrict d = diffa_col;
    const double two_dt = 2.0 * s.DT;
#pragma GCC ivdep
    for (int k = 1; k < nr - 1; ++k) {
        const double v = c1[k] * p[k - 1] + c2[k] * pl[k] + c3[k] * pr[k] +
                         c4[k] * p[k + 1] + c5[k] * pm[k] + (ct[k] * t[k]) * a[k];
        pp[k] = v;
        d[k] = ((v - pm[k]) - (a[k] * two_dt) * t[k]) * u[k];
    }
}

// out(l) = sum over k = 1..2NG of BOUND(JFIRST+l-1, k) * ALAS2(k), added
// from k = 1 upward for every l. For fixed k the entries of the own
// columns are contiguous, so the inner loops run over l; four columns of
// BOUND go into each pass over out, still added in the order of k.
void outer_row(const double* BOUND, const double* ALAS2, int ng, int jfirst,
               int nloc, double* out_row) {
    double* __restrict out = out_row;
    const int kend = 2 * ng;
    for (int l = 0; l < nloc; ++l) out[l] = 0.0;
    int k = 1;
    for (; k + 3 <= kend; k += 4) {
        const double* __restrict b0 = BOUND + at(jfirst, k, ng);
        const double* __restrict b1 = b0 + ng;
        const double* __restrict b2 = b1 + ng;
        const double* __restrict b3 = b2 + ng;
        const double* a = ALAS2 + (k - 1);
        const double a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
#pragma GCC ivdep
        for (int l = 0; l < nloc; ++l)
            out[l] = out[l] + b0[l] * a0 + b1[l] * a1 + b2[l] * a2 + b3[l] * a3;
    }
    for (; k <= kend; ++k) {
        const double* __restrict b = BOUND + at(jfirst, k, ng);
        const double a = ALAS2[k - 1];
#pragma GCC ivdep
        for (int l = 0; l < nloc; ++l) out[l] += b[l] * a;
    }
}

}  // namespace

extern "C" void npstep(
    const double* PCOEF1, const double* PCOEF2, const double* PCOEF3,
    const double* PCOEF4, const double* PCOEF5, const double* PTCOF5,
    const double* SUB_PMINUS, const double* SUB_PZERO, double* SUB_PPLUS,
    const double* SUB_TZERO, double* SUB_DIFFA, const double* UNDER,
    const double* ALPHA0, double* SUB_ALPHA, double* ALAS2,
    const double* BOUND, const double& DR, const double& DTHETA,
    const double& DT, const double& /*RSTART*/, const int& NR, const int& NG,
    const int& IQ, const double* HSN, const double* HCS, const double* SN,
    const double* CS, const MPI_Comm& COMM, const int* JGLOBAL,
    const int& NPROCS, const int& NLOC) {
    int MYRANK = 0;
    MPI_Comm_rank(COMM, &MYRANK);
    const int nr = NR;
    const int nloc = NLOC;
    const int jfirst = JGLOBAL[MYRANK];
    const int jstart = MYRANK == 0 ? 2 : 1;

    const PoloidalStep s{PCOEF1, PCOEF2, PCOEF3, PCOEF4, PCOEF5, PTCOF5,
                         UNDER, SUB_PMINUS, SUB_PZERO + nr, SUB_TZERO + nr,
                         ALPHA0, HSN, HCS, SN, CS, DR, DTHETA, DT,
                         static_cast<double>(IQ), nr, jfirst};
    double* alpha = SUB_ALPHA + nr;  // column 1

    // Alpha: every element of the block is written in this call; the ghost
    // columns, row NR and the columns before JSTART are 0. The update of a
    // column reads the alpha of that column only (rows 2..NR-1), so each
    // column is updated right after its alpha is made, while it is in cache;
    // the axis row of alpha, which the update does not read, follows.
    for (int i = 1; i <= nr; ++i) {
        alpha[at(i, 0, nr)] = 0.0;
        alpha[at(i, nloc + 1, nr)] = 0.0;
    }
    for (int l = 1; l <= nloc; ++l) {
        double* col = alpha + at(1, l, nr);
        col[0] = 0.0;
        col[nr - 1] = 0.0;
        if (l < jstart) {
            for (int k = 1; k < nr - 1; ++k) col[k] = 0.0;
        } else {
            quench_column(s, l, col);
        }
        update_column(s, l, col, SUB_PPLUS + at(1, l, nr),
                      SUB_DIFFA + at(1, l, nr));
    }
    axis_mean(alpha, nr, NG, nloc, COMM);

    // Rows NR-2 and NR-1 of the new P from every process, in global order.
    double* SBUF = static_cast<double*>(alloca(sizeof(double) * 2 * nloc));
    double* RBUF = static_cast<double*>(alloca(sizeof(double) * 2 * NG));
    for (int m = 1; m <= nloc; ++m) {
        SBUF[m - 1] = SUB_PPLUS[at(nr - 2, m, nr)];
        SBUF[nloc + m - 1] = SUB_PPLUS[at(nr - 1, m, nr)];
    }
    MPI_Allgather(SBUF, 2 * nloc, MPI_DOUBLE, RBUF, 2 * nloc, MPI_DOUBLE,
                  COMM);
    for (int p = 0; p < NPROCS; ++p)
        for (int m = 1; m <= nloc; ++m) {
            ALAS2[p * nloc + m - 1] = RBUF[2 * nloc * p + m - 1];
            ALAS2[NG + p * nloc + m - 1] = RBUF[2 * nloc * p + nloc + m - 1];
        }

    double* outer = static_cast<double*>(alloca(sizeof(double) * nloc));
    outer_row(BOUND, ALAS2, NG, jfirst, nloc, outer);
    for (int l = 1; l <= nloc; ++l) SUB_PPLUS[at(nr, l, nr)] = outer[l - 1];

    axis_mean(SUB_PPLUS, nr, NG, nloc, COMM);
}

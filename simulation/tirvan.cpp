// tirvan: one toroidal time step on the columns of this process.
//
// It completes the ghost columns of the quenched alpha that npstep has
// just made, advances T on the interior rows (DuFort-Frankel weights on T,
// shear coupling to P, the alpha term and the cross term of the alpha
// gradient with the poloidal field), holds the outer row at zero and sets
// the axis row to the mean of the new row 2 over all columns. Message
// calls, in this order: Comm_rank, Sendrecv, Sendrecv, Allreduce.

#include <mpi.h>

#include "axis.hpp"
#include "ghost.hpp"
#include "grid.hpp"
#include "pelmox.hpp"

// Receive status of the two alpha exchanges; written, never read.
static MPI_Status STATUS;

namespace {

using grid::at;

// What one call reads, with the blocks that carry ghost columns rebased to
// their column 1. Coefficient tables are indexed by global column.
struct ToroidalStep {
    const double* TCOEF1;
    const double* TCOEF2;
    const double* TCOEF3;
    const double* TCOEF4;
    const double* TCOEF5;
    const double* TPCOF1;
    const double* TPCOF2;
    const double* TPCOF3;
    const double* TPCOF4;
    const double* UNDER;
    const double* TMINUS;  // local, columns 1..NLOC
    const double* TZERO;   // local, columns 0..NLOC+1
    const double* PZERO;   // local, columns 0..NLOC+1
    const double* ALPHA;   // local, columns 0..NLOC+1
    const double* DIFFA;   // local, columns 1..NLOC
    const double* HSN;
    const double* HCS;
    const double* SN;
    const double* CS;
    double DR, DTHETA, DT;
    int NR, JFIRST;
};

// New T of local column l on rows 2..NR-1: eleven terms added in order,
// the alpha term subtracted.
void update_column(const ToroidalStep& s, int l, double* tplus_col) {
    const int nr = s.NR;
    const int j = s.JFIRST + l - 1;
    const std::ptrdiff_t jcol = at(1, j, nr);
    const double* __restrict c1 = s.TCOEF1 + jcol;
    const double* __restrict c2 = s.TCOEF2 + jcol;
    const double* __restrict c3 = s.TCOEF3 + jcol;
    const double* __restrict c4 = s.TCOEF4 + jcol;
    const double* __restrict c5 = s.TCOEF5 + jcol;
    const double* __restrict s1 = s.TPCOF1 + jcol;
    const double* __restrict s2 = s.TPCOF2 + jcol;
    const double* __restrict s3 = s.TPCOF3 + jcol;
    const double* __restrict s4 = s.TPCOF4 + jcol;
    const double* __restrict u = s.UNDER + jcol;
    const double* __restrict t = s.TZERO + at(1, l, nr);
    const double* __restrict tl = s.TZERO + at(1, l - 1, nr);
    const double* __restrict tr = s.TZERO + at(1, l + 1, nr);
    const double* __restrict tm = s.TMINUS + at(1, l, nr);
    const double* __restrict p = s.PZERO + at(1, l, nr);
    const double* __restrict pl = s.PZERO + at(1, l - 1, nr);
    const double* __restrict pr = s.PZERO + at(1, l + 1, nr);
    const double* __restrict a = s.ALPHA + at(1, l, nr);
    const double* __restrict al = s.ALPHA + at(1, l - 1, nr);
    const double* __restrict ar = s.ALPHA + at(1, l + 1, nr);
    const double* __restrict d = s.DIFFA + at(1, l, nr);
    const double* __restrict hcs = s.HCS;
    const double* __restrict hsn = s.HSN;
    double* __restrict out = tplus_col;
    const double cs = s.CS[j - 1];
    const double sn = s.SN[j - 1];
    const double dr = s.DR;
    const double dtheta = s.DTHETA;
    const double two_dt = 2.0 * s.DT;
#pragma GCC ivdep
    for (int k = 1; k < nr - 1; ++k) {  // row i = k + 1, r = (i - 1) * DR
        const double r = static_cast<double>(k) * dr;
        const double hfac = hcs[k] - cs;
        const double b_theta = (p[k + 1] - p[k - 1]) * 0.5 * r * hfac / dr -
                               (1.0 - hcs[k] * cs) * p[k] / hsn[k];
        const double b_eta = (pr[k] - pl[k]) * 0.5 * hfac / dtheta - sn * p[k];
        const double dalpha_eta = -((a[k + 1] - a[k - 1]) * 0.5 * r / dr);
        const double dalpha_theta = (ar[k] - al[k]) * 0.5 / dtheta;
        const double cross =
            (u[k] * two_dt) * ((dalpha_eta * b_theta - dalpha_theta * b_eta) * hfac);
        out[k] = c1[k] * t[k - 1] + c2[k] * tl[k] +
                 c3[k] * tr[k] + c4[k] * t[k + 1] + c5[k] * tm[k] +
                 s1[k] * p[k - 1] + s2[k] * pl[k] + s3[k] * pr[k] +
                 s4[k] * p[k + 1] - a[k] * d[k] + cross;
    }
}

}  // namespace

extern "C" void tirvan(
    const double* TCOEF1, const double* TCOEF2, const double* TCOEF3,
    const double* TCOEF4, const double* TCOEF5, const double* TPCOF1,
    const double* TPCOF2, const double* TPCOF3, const double* TPCOF4,
    const double* /*TPCOF5*/, const double* SUB_TMINUS,
    const double* SUB_TZERO, double* SUB_TPLUS, const double* SUB_PZERO,
    const double& DR, const double& DTHETA, const double& DT, const int& NR,
    const int& NG, const double& /*RSTART*/, const int& /*IQ*/,
    const double* SUB_DIFFA, const double* UNDER, const double* /*ALPHA0*/,
    double* SUB_ALPHA, const double* HSN, const double* HCS, const double* SN,
    const double* CS, const MPI_Comm& COMM, const int* JGLOBAL,
    const int& NPROCS, const int& NLOC) {
    int MYRANK = 0;
    MPI_Comm_rank(COMM, &MYRANK);
    const int nr = NR;
    const int nloc = NLOC;
    const int LEFT = MYRANK == 0 ? NPROCS - 1 : MYRANK - 1;
    const int RIGHT = MYRANK == NPROCS - 1 ? 0 : MYRANK + 1;

    ghost_exchange(SUB_ALPHA, nr, nloc, LEFT, RIGHT, MYRANK, COMM, &STATUS);

    const ToroidalStep s{TCOEF1, TCOEF2, TCOEF3, TCOEF4, TCOEF5,
                         TPCOF1, TPCOF2, TPCOF3, TPCOF4, UNDER,
                         SUB_TMINUS, SUB_TZERO + nr, SUB_PZERO + nr,
                         SUB_ALPHA + nr, SUB_DIFFA, HSN, HCS, SN, CS,
                         DR, DTHETA, DT, nr, JGLOBAL[MYRANK]};
    for (int l = 1; l <= nloc; ++l) update_column(s, l, SUB_TPLUS + at(1, l, nr));

    for (int l = 1; l <= nloc; ++l) SUB_TPLUS[at(nr, l, nr)] = 0.0;
    axis_mean(SUB_TPLUS, nr, NG, nloc, COMM);
}

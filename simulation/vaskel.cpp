// vaskel: the poloidal DuFort-Frankel tables PCOEF1..PCOEF5 and the weight
// PTCOF5 of the alpha*T source, on rows 2..NR-1 of every column. Rows 1
// and NR are never written.
#include "grid.hpp"
#include "pelmox.hpp"
#include "weights.hpp"

#include <cstddef>

extern "C" void vaskel(double* PCOEF1, double* PCOEF2, double* PCOEF3,
                       double* PCOEF4, double* PCOEF5, double* PTCOF5,
                       const int& NR, const int& NG, const double& DR,
                       const double& DTHETA, const double& DT,
                       const double& RSTART, const double& /*RSPARE*/,
                       const int& /*ISPARE*/, const double* SN,
                       const double* CS, const double* HSN,
                       const double* HCS) {
    const int nr = NR;
    const int ng = NG;
    if (nr < 3) return;
    const StepQuotients q = step_quotients(DR, DTHETA, DT);
    for (int i = 2; i <= nr - 1; ++i) {
        const RowValues row = row_values(i, RSTART, DR, HSN, HCS);
        for (int j = 1; j <= ng; ++j) {
            const std::ptrdiff_t at = grid::at(i, j, nr);
            const PointWeights w =
                point_weights(q, row, row.hcs - CS[j - 1], SN[j - 1]);
            store_weights(w, at, PCOEF1, PCOEF2, PCOEF3, PCOEF4, PCOEF5,
                          PTCOF5);
        }
    }
}

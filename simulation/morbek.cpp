// morbek: the toroidal DuFort-Frankel tables TCOEF1..TCOEF5 and TPCOF5
// (bit for bit the poloidal ones of vaskel), UNDER, the shear-coupling
// weights TPCOF1..TPCOF4 and the unquenched alpha profile ALPHA0. Reads
// par(3), the alpha amplitude, and par(4), the shear amplitude.
#include "grid.hpp"
#include "pelmox.hpp"
#include "weights.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// The shear factor as a whole number: the product truncated toward zero.
// A product beyond the 32-bit range saturates at the range's end; a product
// that is not a number gives 0.
inline double truncated_shear(double product) {
    if (!(product == product)) return 0.0;
    if (product >= 2147483647.0) return 2147483647.0;
    if (product <= -2147483648.0) return -2147483648.0;
    return static_cast<double>(static_cast<std::int32_t>(product));
}

}  // namespace

extern "C" void morbek(double* TCOEF1, double* TCOEF2, double* TCOEF3,
                       double* TCOEF4, double* TCOEF5, double* TPCOF1,
                       double* TPCOF2, double* TPCOF3, double* TPCOF4,
                       double* TPCOF5, double* UNDER, double* ALPHA0,
                       const int& NR, const int& NG, const double& DR,
                       const double& DTHETA, const double& DT,
                       const double& RSTART, const double& /*RSPARE*/,
                       const double* HSN, const double* HCS,
                       const double* SN, const double* CS) {
    const int nr = NR;
    const int ng = NG;
    if (nr < 3) return;
    const double alpha = par[2];
    const double shear = par[3];
    for (int j = 1; j <= ng; ++j) ALPHA0[j - 1] = alpha * SN[j - 1];

    const StepQuotients q = step_quotients(DR, DTHETA, DT);
    for (int i = 2; i <= nr - 1; ++i) {
        const RowValues row = row_values(i, RSTART, DR, HSN, HCS);
        // 1.5*par(4)/HSN(i)^1.5, the power as the square root of a cube.
        const double shear_row = 1.5 * shear / std::sqrt(row.hsn * row.hsn2);
        for (int j = 1; j <= ng; ++j) {
            const std::ptrdiff_t at = grid::at(i, j, nr);
            const double hfac = row.hcs - CS[j - 1];
            const double sn = SN[j - 1];
            const PointWeights w = point_weights(q, row, hfac, sn);
            store_weights(w, at, TCOEF1, TCOEF2, TCOEF3, TCOEF4, TCOEF5,
                          TPCOF5);
            UNDER[at] = w.under;

            const double kshear = truncated_shear(
                -(std::sqrt(hfac * (hfac * hfac)) * shear_row));
            const double two_under = 2.0 * w.under;
            const double tp3 = two_under * q.dt_2dth * kshear *
                               (1.0 - CS[j - 1] * row.hcs);
            const double tp4 =
                -two_under * q.dt_2dr * kshear * row.r * row.hsn * sn;
            TPCOF3[at] = tp3;
            TPCOF2[at] = 0.0 - tp3;
            TPCOF4[at] = tp4;
            TPCOF1[at] = 0.0 - tp4;
        }
    }
}

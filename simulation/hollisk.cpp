// ten: the energy of a toroidal field T over the meridional cross-section,
// the trapezoidal rule on the cells (k, l), k = 2..NR-1, l = 1..NG, of the
// density 2*pi*HSN*T^2/(HFAC^3*r). Column NG+1 stands for column 1, so the
// closing cell l = NG joins the last column to the first.
#include "grid.hpp"
#include "pelmox.hpp"

#include <cstddef>

namespace {

// Corner value HSN(i)*T(i,j)^2/HFAC(i,j)^3/r_i of one grid point.
inline double corner(double t, double hsn, double hfac, double r) {
    return hsn * t * t / (hfac * hfac * hfac) / r;
}

}  // namespace

extern "C" double ten(const double* F, const int& NR, const int& NG,
                      const double& /*ETA0*/, const double& DR,
                      const double& DTHETA, const double& PI,
                      const double* HSN, const double* HCS,
                      const double* /*SN*/, const double* CS) {
    const int nr = NR;
    const int ng = NG;
    if (nr < 3) return 0.0;
    const double cell_factor = PI * DR * DTHETA;
    double total = 0.0;
    for (int l = 1; l <= ng; ++l) {
        const int lr = (l == ng) ? 1 : l + 1;  // right column of the cell
        const double* left = F + grid::at(1, l, nr);
        const double* right = F + grid::at(1, lr, nr);
        const double cs_left = CS[l - 1];
        const double cs_right = CS[lr - 1];
        // Corners of the cell's lower row, carried up from the cell below.
        double r = DR;
        double low_left = corner(left[1], HSN[1], HCS[1] - cs_left, r);
        double low_right = corner(right[1], HSN[1], HCS[1] - cs_right, r);
        for (int k = 2; k <= nr - 1; ++k) {
            r = static_cast<double>(k) * DR;  // r of row k+1
            const double up_left =
                corner(left[k], HSN[k], HCS[k] - cs_left, r);
            const double up_right =
                corner(right[k], HSN[k], HCS[k] - cs_right, r);
            total += (low_left + low_right + up_left + up_right) * cell_factor;
            low_left = up_left;
            low_right = up_right;
        }
    }
    return total * 0.5;
}

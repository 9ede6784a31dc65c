// pen: the energy of the poloidal field derived from a potential P over the
// meridional cross-section, summed over the cells (k, l), k = 2..NR-1,
// l = 1..NG (column NG+1 is column 1). Each corner of a cell carries the
// weight HSN/(HFAC^3*r) of its own point and the squared field components
//   B_ETA   = HFAC*Dtheta(k, j) - SN(j)*P(i, j)
//   B_THETA = r*HFAC*Dr(i, l) - (1 - HCS(i)*CS(j))*P(i, j)/HSN(i),
// where the theta-derivative is always that of the cell's lower row k at the
// corner's column and the r-derivative always that of the cell's left
// column l at the corner's row. The one-sided r-differences of rows 2 and
// NR reach two rows inward, so fewer than four rows give 0.
#include "grid.hpp"
#include "pelmox.hpp"

#include <cstddef>

namespace {

struct Cells {
    const double* F;
    int nr, ng;
    double dr, two_dr, two_dth;
    const double* HSN;
    const double* HCS;
    const double* SN;
    const double* CS;

    double p(int i, int j) const {
        return F[grid::at(i, j, nr)];
    }
    int next(int j) const { return j == ng ? 1 : j + 1; }
    int prev(int j) const { return j == 1 ? ng : j - 1; }

    double dtheta(int i, int j) const {
        return (p(i, next(j)) - p(i, prev(j))) / two_dth;
    }
    double dradius(int i, int j) const {
        if (i == 2)
            return (-1.5 * p(2, j) + 2.0 * p(3, j) - 0.5 * p(4, j)) / dr;
        if (i == nr)
            return (1.5 * p(nr, j) - 2.0 * p(nr - 1, j) +
                    0.5 * p(nr - 2, j)) / dr;
        return (p(i + 1, j) - p(i - 1, j)) / two_dr;
    }
    // Corner (i, j) with the theta-derivative dth and r-derivative drad
    // that its cell assigns to it.
    double corner(int i, int j, double dth, double drad) const {
        const double r = static_cast<double>(i - 1) * dr;
        const double hsn = HSN[i - 1];
        const double hcs = HCS[i - 1];
        const double hfac = hcs - CS[j - 1];
        const double pij = p(i, j);
        const double b_eta = hfac * dth - SN[j - 1] * pij;
        const double b_theta =
            r * hfac * drad - (1.0 - hcs * CS[j - 1]) * pij / hsn;
        const double w = hsn / (hfac * hfac * hfac * r);
        return w * (b_eta * b_eta + b_theta * b_theta);
    }
};

}  // namespace

extern "C" double pen(const double* F, const int& NR, const int& NG,
                      const double& /*ETA0*/, const double& DR,
                      const double& DTHETA, const double& PI,
                      const double* HSN, const double* HCS, const double* SN,
                      const double* CS) {
    const int nr = NR;
    if (nr < 4) return 0.0;
    const Cells c{F, nr, NG, DR, 2.0 * DR, 2.0 * DTHETA, HSN, HCS, SN, CS};
    const double cell_factor = PI * DR * DTHETA;
    double total = 0.0;
    for (int l = 1; l <= c.ng; ++l) {
        const int lr = c.next(l);
        double dr_low = c.dradius(2, l);  // Dr(k, l), carried up row by row
        for (int k = 2; k <= nr - 1; ++k) {
            const double dr_up = c.dradius(k + 1, l);
            const double dth_left = c.dtheta(k, l);
            const double dth_right = c.dtheta(k, lr);
            const double sum = c.corner(k, l, dth_left, dr_low) +
                               c.corner(k, lr, dth_right, dr_low) +
                               c.corner(k + 1, l, dth_left, dr_up) +
                               c.corner(k + 1, lr, dth_right, dr_up);
            total += sum * cell_factor;
            dr_low = dr_up;
        }
    }
    return total;
}

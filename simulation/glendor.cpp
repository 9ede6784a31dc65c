// parity: splits P and T into the parts even and odd under theta -> -theta
// (column j <-> column NG+2-j) and measures the energies of the symmetric
// family (odd P, even T) and the antisymmetric family (even P, odd T) with
// pen and ten.
//
// Columns 1 and, for an even NG, NG/2+1 are their own mirrors. For an odd
// NG every column from 2 on has a distinct partner (j and NG+2-j, with
// j = 2..(NG+1)/2), so only column 1 is self-mirrored; every column of the
// four parts is still written.
#include "grid.hpp"
#include "pelmox.hpp"

#include <cstddef>

namespace {

constexpr double kThreshold = 1.0E-60;

}  // namespace

extern "C" void parity(const double* P, const double* T, double* APPLUS,
                       double* SPPLUS, double* ATPLUS, double* STPLUS,
                       double& ENERGY, double& RP2T, double& PARITY_VALUE,
                       const double& /*TIME*/, const int& NR, const int& NG,
                       const double& ETA0, const double& DR,
                       const double& DTHETA, const double& PI,
                       const double* HSN, const double* HCS,
                       const double* SN, const double* CS, double& ESYM,
                       double& EANTI) {
    const int nr = NR;
    const int ng = NG;
    auto col = [nr](int j) { return grid::at(1, j, nr); };

    // Mirror pairs l <-> NG+2-l, rows 2..NR.
    for (int l = 2; 2 * l < ng + 2; ++l) {
        const std::ptrdiff_t a = col(l);
        const std::ptrdiff_t b = col(ng + 2 - l);
        for (int i = 1; i < nr; ++i) {
            const double pe = (P[a + i] + P[b + i]) * 0.5;
            const double po = (P[a + i] - P[b + i]) * 0.5;
            const double to = (T[a + i] - T[b + i]) * 0.5;
            const double te = (T[a + i] + T[b + i]) * 0.5;
            APPLUS[a + i] = pe;
            APPLUS[b + i] = pe;
            SPPLUS[a + i] = po;
            SPPLUS[b + i] = -po;
            ATPLUS[a + i] = to;
            ATPLUS[b + i] = -to;
            STPLUS[a + i] = te;
            STPLUS[b + i] = te;
        }
    }

    // Self-mirrored columns, rows 2..NR.
    const int self[2] = {1, ng / 2 + 1};
    const int nself = (ng > 0 && ng % 2 == 0) ? 2 : (ng > 0 ? 1 : 0);
    for (int s = 0; s < nself; ++s) {
        const std::ptrdiff_t a = col(self[s]);
        for (int i = 1; i < nr; ++i) {
            APPLUS[a + i] = P[a + i];
            STPLUS[a + i] = T[a + i];
            SPPLUS[a + i] = 0.0;
            ATPLUS[a + i] = 0.0;
        }
    }

    // Axis row: the values of the last column, never read by the energies.
    if (nr >= 1 && ng >= 1) {
        const double p_axis = P[col(ng)];
        const double t_axis = T[col(ng)];
        for (int j = 1; j <= ng; ++j) {
            APPLUS[col(j)] = p_axis;
            STPLUS[col(j)] = t_axis;
            SPPLUS[col(j)] = 0.0;
            ATPLUS[col(j)] = 0.0;
        }
    }

    using EnergyFn = double (*)(const double*, const int&, const int&,
                                const double&, const double&, const double&,
                                const double&, const double*, const double*,
                                const double*, const double*);
    auto energy = [&](EnergyFn fn, const double* part) {
        return fn(part, NR, NG, ETA0, DR, DTHETA, PI, HSN, HCS, SN, CS);
    };
    const double pen_even = energy(pen, APPLUS);
    const double pen_odd = energy(pen, SPPLUS);
    const double ten_odd = energy(ten, ATPLUS);
    const double ten_even = energy(ten, STPLUS);

    ESYM = pen_odd + ten_even;
    EANTI = pen_even + ten_odd;

    const double poloidal = pen_odd + pen_even;
    const double toroidal = ten_even + ten_odd;
    if (toroidal >= kThreshold) RP2T = poloidal / toroidal;  // false for NaN
    ENERGY = poloidal + toroidal;

    const double both = ESYM + EANTI;
    PARITY_VALUE = (both >= kThreshold) ? (ESYM - EANTI) / both : 2.0;
}

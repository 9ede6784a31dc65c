// Grid extents and the storage order shared by every field array.
#pragma once

#include <cmath>
#include <cstddef>

namespace grid {

constexpr int NR = 101;   // rows: r = (i-1)*DR, axis row 1 to outer row NR
constexpr int NG = 400;   // columns: theta = (j-1)*DTHETA, periodic
constexpr int NPOINTS = NR * NG;

// Offset of element (i, j), both counted from 1, in an array of nr rows
// stored with the row index fastest. Local blocks with ghost columns are
// addressed through a pointer to their column 1, so j = 0 and j = nloc+1
// reach the ghost columns.
constexpr std::ptrdiff_t at(int i, int j, int nr) {
    return (i - 1) + static_cast<std::ptrdiff_t>(j - 1) * nr;
}

// Grid constants derived from par(1) = pi and par(2) = ETA0.
struct Constants {
    double DR, DTHETA, DT, RSTART, RSPARE;
};

// The order of operations fixes the last bit of DT.
inline Constants constants(double pi, double eta0) {
    const double s = std::sinh(eta0);
    Constants c;
    c.DTHETA = (pi + pi) / 400.0;
    c.DT = 1.0 / ((36000.0 * s) * s);
    c.DR = 0.01;
    c.RSTART = 0.0;
    c.RSPARE = 0.0;
    return c;
}

// HCS, HSN: cosh and sinh of ETA0 - ln r on rows 2..NR (0 on the axis row);
// CS, SN: cos and sin of theta on columns 1..NG.
inline void fill_tables(double eta0, double dr, double dtheta, double* HCS,
                        double* HSN, double* CS, double* SN) {
    const double e = std::exp(eta0);
    HCS[0] = 0.0;
    HSN[0] = 0.0;
    for (int i = 2; i <= NR; ++i) {
        const double x = static_cast<double>(i - 1) * dr;
        const double a = x / e;
        const double b = e / x;
        HCS[i - 1] = (a + b) * 0.5;
        HSN[i - 1] = (b - a) * 0.5;
    }
    CS[0] = 1.0;
    SN[0] = 0.0;
    for (int j = 2; j <= NG; ++j) {
        const double theta = static_cast<double>(j - 1) * dtheta;
        CS[j - 1] = std::cos(theta);
        SN[j - 1] = std::sin(theta);
    }
}

}  // namespace grid

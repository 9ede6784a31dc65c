// The grid constants and tables of the running program (NR = 101,
// NG = 400, par(1) = pi, ETA0 = 1), for tests that drive the routines
// directly, and a field array type with 1-based access.
#pragma once

#include "grid.hpp"

#include <cmath>
#include <vector>

struct GridTables {
    double PI = 3.141592653589793;
    double ETA0 = 1.0;
    int NR = grid::NR;
    int NG = grid::NG;
    grid::Constants c;
    std::vector<double> HCS, HSN, CS, SN;

    GridTables()
        : c(grid::constants(PI, ETA0)),
          HCS(grid::NR), HSN(grid::NR), CS(grid::NG), SN(grid::NG) {
        grid::fill_tables(ETA0, c.DR, c.DTHETA, HCS.data(), HSN.data(),
                          CS.data(), SN.data());
    }
    double r(int i) const { return (i - 1) * c.DR; }
    double hfac(int i, int j) const { return HCS[i - 1] - CS[j - 1]; }
};

// NR x NG doubles, row index fastest, addressed from (1, 1).
struct Field {
    int nr, ng;
    std::vector<double> v;
    Field(int nr_, int ng_, double fill = 0.0)
        : nr(nr_), ng(ng_), v(static_cast<std::size_t>(nr_) * ng_, fill) {}
    double& operator()(int i, int j) { return v[grid::at(i, j, nr)]; }
    double operator()(int i, int j) const { return v[grid::at(i, j, nr)]; }
    double* data() { return v.data(); }
    const double* data() const { return v.data(); }
};

// The DuFort-Frankel weights of one grid point, shared by vaskel (poloidal
// tables) and morbek (toroidal tables). Both routines must obtain the same
// bits, so both evaluate the weights through this one sequence of
// operations. Everything here has internal linkage: no object that
// includes this header defines a symbol of its own for it.
#pragma once

#include <cstddef>

namespace {

// Quotients of the spacings and the time step, formed once per call.
struct StepQuotients {
    double dt_dr2;       // DT/DR^2
    double dt_dth2;      // DT/DTHETA^2
    double two_dt_dr2;   // 2*DT/DR^2, the double of DT/DR^2
    double two_dt_dth2;  // 2*DT/DTHETA^2
    double dt_2dr;       // DT/(2*DR)
    double dt_2dth;      // DT/(2*DTHETA)
    double dt_half;      // DT/2
    double two_dt;       // 2*DT
};

// Values of one row i, formed once per row.
struct RowValues {
    double r;     // RSTART + (i-1)*DR
    double r2;    // r^2
    double hcs;   // HCS(i)
    double hsn;   // HSN(i)
    double hsn2;  // HSN(i)^2
};

// UNDER = 1/DENOM, the five weights and the source weight of one point.
struct PointWeights {
    double under;
    double w1, w2, w3, w4, w5;
    double source;
};

inline StepQuotients step_quotients(double DR, double DTHETA, double DT) {
    StepQuotients q;
    q.dt_dr2 = DT / (DR * DR);
    q.dt_dth2 = DT / (DTHETA * DTHETA);
    q.two_dt_dr2 = 2.0 * q.dt_dr2;
    q.two_dt_dth2 = 2.0 * q.dt_dth2;
    q.dt_2dr = DT / (2.0 * DR);
    q.dt_2dth = DT / (2.0 * DTHETA);
    q.dt_half = DT / 2.0;
    q.two_dt = 2.0 * DT;
    return q;
}

inline RowValues row_values(int i, double RSTART, double DR, const double* HSN,
                            const double* HCS) {
    RowValues v;
    v.r = RSTART + static_cast<double>(i - 1) * DR;
    v.r2 = v.r * v.r;
    v.hcs = HCS[i - 1];
    v.hsn = HSN[i - 1];
    v.hsn2 = v.hsn * v.hsn;
    return v;
}

// Weights of the point on row `row` with metric factor hfac = HCS(i) - CS(j)
// and sn = SN(j).
inline PointWeights point_weights(const StepQuotients& q, const RowValues& row,
                                  double hfac, double sn) {
    const double hfac2 = hfac * hfac;
    const double wtheta = q.two_dt_dth2 * hfac2;
    const double wrad = q.two_dt_dr2 * row.r2 * hfac2;
    const double whsn = q.dt_half * hfac2 / row.hsn2;
    const double denom = 1.0 + wtheta + wrad + whsn;
    const double qrad =
        q.dt_2dr * row.r *
        (hfac * row.hsn + hfac2 - row.hcs * hfac2 / row.hsn);
    const double qtheta = -(q.dt_2dth * sn * hfac);
    const double radial = q.dt_dr2 * row.r2 * hfac2;
    const double angular = q.dt_dth2 * hfac2;

    PointWeights w;
    w.under = 1.0 / denom;
    const double two_under = 2.0 * w.under;
    w.w1 = two_under * (radial - qrad);
    w.w2 = two_under * (angular - qtheta);
    w.w3 = two_under * (angular + qtheta);
    w.w4 = two_under * (radial + qrad);
    w.w5 = w.under * (1.0 - wtheta - wrad - whsn);
    w.source = q.two_dt * w.under;
    return w;
}

// Stores the five weights and the source weight of a point at offset `at`.
inline void store_weights(const PointWeights& w, std::ptrdiff_t at,
                          double* c1, double* c2, double* c3, double* c4,
                          double* c5, double* source) {
    c1[at] = w.w1;
    c2[at] = w.w2;
    c3[at] = w.w3;
    c4[at] = w.w4;
    c5[at] = w.w5;
    source[at] = w.source;
}

}  // namespace

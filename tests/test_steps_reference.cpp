// Serial reference of the two steps over the full grid, written directly
// from the update formulas with periodic global columns. The groupings
// inside each formula are the routines' own, and the outer row is a plain
// sum from k = 1 upward, so every column is expected bit for bit; only the
// axis means, summed here in global column order, may differ in the last
// bits from a sum over several processes.
#include "step_fixture.hpp"

namespace steps_test {

namespace {

double column_mean_of_row2(const Field& f) {
    double sum = 0.0;
    for (int j = 1; j <= NG; ++j) sum += gat(f, 2, j);
    return sum / NG;
}

}  // namespace

PoloidalResult reference_npstep(const Global& g) {
    PoloidalResult res;
    res.ALPHA.assign(grid::NPOINTS, 0.0);
    res.PPLUS.assign(grid::NPOINTS, 0.0);
    res.DIFFA = g.DIFFA;
    res.ALAS2.assign(2 * NG, 0.0);
    const Field& P = g.PZERO;
    const Field& T = g.TZERO;

    // Quenched alpha; global column 1 is left at zero.
    for (int j = 2; j <= NG; ++j)
        for (int i = 2; i <= NR - 1; ++i) {
            const double hfac = g.HCS[i - 1] - g.CS[j - 1];
            const double b_eta =
                ((hfac * 0.5) * (gat(P, i, j + 1) - gat(P, i, j - 1))) / g.DTHETA -
                g.SN[j - 1] * gat(P, i, j);
            const double b_theta =
                (((hfac * (0.5 * g.DR)) * double(i - 1)) *
                 (gat(P, i + 1, j) - gat(P, i - 1, j))) / g.DR -
                ((1.0 - g.HCS[i - 1] * g.CS[j - 1]) * gat(P, i, j)) / g.HSN[i - 1];
            const double t = gat(T, i, j);
            gat(res.ALPHA, i, j) =
                g.ALPHA0[j - 1] /
                ((((t * t + b_eta * b_eta) + b_theta * b_theta) * double(g.IQ)) + 1.0);
        }
    const double alpha_mean = column_mean_of_row2(res.ALPHA);
    for (int j = 1; j <= NG; ++j) gat(res.ALPHA, 1, j) = alpha_mean;

    // Interior update and difference term.
    for (int j = 1; j <= NG; ++j)
        for (int i = 2; i <= NR - 1; ++i) {
            const double a = gat(res.ALPHA, i, j);
            const double pm = gat(g.PMINUS, i, j);
            const double t = gat(T, i, j);
            const double v = gat(g.PCOEF[0], i, j) * gat(P, i - 1, j) +
                             gat(g.PCOEF[1], i, j) * gat(P, i, j - 1) +
                             gat(g.PCOEF[2], i, j) * gat(P, i, j + 1) +
                             gat(g.PCOEF[3], i, j) * gat(P, i + 1, j) +
                             gat(g.PCOEF[4], i, j) * pm +
                             (gat(g.PTCOF5, i, j) * t) * a;
            gat(res.PPLUS, i, j) = v;
            gat(res.DIFFA, i, j) =
                ((v - pm) - (a * (2.0 * g.DT)) * t) * gat(g.UNDER, i, j);
        }

    // Outer row from the rows NR-2 and NR-1 of all columns.
    for (int k = 1; k <= NG; ++k) {
        res.ALAS2[k - 1] = gat(res.PPLUS, NR - 2, k);
        res.ALAS2[NG + k - 1] = gat(res.PPLUS, NR - 1, k);
    }
    for (int j = 1; j <= NG; ++j) {
        double sum = 0.0;
        for (int k = 1; k <= 2 * NG; ++k)
            sum += g.BOUND[grid::at(j, k, NG)] * res.ALAS2[k - 1];
        gat(res.PPLUS, NR, j) = sum;
    }

    const double p_mean = column_mean_of_row2(res.PPLUS);
    for (int j = 1; j <= NG; ++j) gat(res.PPLUS, 1, j) = p_mean;
    return res;
}

Field reference_tirvan(const Global& g, const Field& A, const Field& DIFFA) {
    Field out(grid::NPOINTS, 0.0);
    const Field& P = g.PZERO;
    const Field& T = g.TZERO;
    const double two_dt = 2.0 * g.DT;
    for (int j = 1; j <= NG; ++j)
        for (int i = 2; i <= NR - 1; ++i) {
            const double r = double(i - 1) * g.DR;
            const double hcs = g.HCS[i - 1];
            const double hfac = hcs - g.CS[j - 1];
            const double b_theta =
                ((((gat(P, i + 1, j) - gat(P, i - 1, j)) * 0.5) * r) * hfac) / g.DR -
                (((1.0 - hcs * g.CS[j - 1]) * gat(P, i, j)) / g.HSN[i - 1]);
            const double b_eta =
                (((gat(P, i, j + 1) - gat(P, i, j - 1)) * 0.5) * hfac) / g.DTHETA -
                g.SN[j - 1] * gat(P, i, j);
            const double dalpha_eta =
                -((((gat(A, i + 1, j) - gat(A, i - 1, j)) * 0.5) * r) / g.DR);
            const double dalpha_theta =
                ((gat(A, i, j + 1) - gat(A, i, j - 1)) * 0.5) / g.DTHETA;
            const double cross = (gat(g.UNDER, i, j) * two_dt) *
                                 ((dalpha_eta * b_theta - dalpha_theta * b_eta) * hfac);
            const double terms[11] = {
                gat(g.TCOEF[0], i, j) * gat(T, i - 1, j),
                gat(g.TCOEF[1], i, j) * gat(T, i, j - 1),
                gat(g.TCOEF[2], i, j) * gat(T, i, j + 1),
                gat(g.TCOEF[3], i, j) * gat(T, i + 1, j),
                gat(g.TCOEF[4], i, j) * gat(g.TMINUS, i, j),
                gat(g.TPCOF[0], i, j) * gat(P, i - 1, j),
                gat(g.TPCOF[1], i, j) * gat(P, i, j - 1),
                gat(g.TPCOF[2], i, j) * gat(P, i, j + 1),
                gat(g.TPCOF[3], i, j) * gat(P, i + 1, j),
                -(gat(A, i, j) * gat(DIFFA, i, j)),
                cross};
            double sum = terms[0];
            for (int n = 1; n < 11; ++n) sum += terms[n];
            gat(out, i, j) = sum;
        }
    const double mean = column_mean_of_row2(out);
    for (int j = 1; j <= NG; ++j) gat(out, 1, j) = mean;
    return out;
}

}  // namespace steps_test

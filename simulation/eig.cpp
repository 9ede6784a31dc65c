// eig: turning points of a scalar series, one new value per call.
//
// The state of the series lives in the caller's XOLD, XREF, KOLD and IDIR;
// eig itself keeps nothing between calls. At a turning point (the sign of
// the increment differs from IDIR, or IDIR is not yet a direction) it
// returns the time since the previous turning point and the mean growth
// rate of ln|x| over it, and appends one line to the turning-point log.
//
// Turning-point log: the file "turning.log" in the working directory. A
// series spans many calls and often many runs, so the log is never started
// afresh: each turning point opens it for appending, writes its record
// ("knew = ", KNEW, " period = ", PERIOD) and closes it again. Calls without
// a turning point do not touch the file.
//
// An increment that is zero, infinite or not a number has no direction: it
// is not a turning point, IDIR keeps its value and only XOLD moves on.

#include <cmath>
#include <cstdint>

#include "pelmox.hpp"
#include "records.hpp"

namespace {

const char* const turning_log = "turning.log";

}  // namespace

extern "C" void eig(const double& XNEW, double& XOLD, double& XREF, const int& KNEW,
                    int& KOLD, int& IDIR, const double& DTK, double& PERIOD, double& RATE,
                    int& IFLAG) {
    const double d = XNEW - XOLD;
    const double direction = d / std::fabs(d);
    if (direction == 1.0 || direction == -1.0) {
        const int s = direction > 0.0 ? 1 : -1;
        // IDIR * s as a 32-bit product; widened so that IDIR = INT_MIN
        // cannot overflow (only its sign matters).
        const std::int64_t product = static_cast<std::int64_t>(IDIR) * s;
        if (product <= 0) {
            const std::int64_t steps = static_cast<std::int64_t>(KNEW) - KOLD;
            PERIOD = static_cast<double>(steps) * DTK;
            RATE = (std::log(std::fabs(XNEW)) - std::log(std::fabs(XREF))) / PERIOD;
            XREF = XNEW;
            KOLD = KNEW;
            IFLAG = 1;
            rec::File log;
            rec::open_file(log, turning_log, /*append=*/true);
            rec::write_free(log, {"knew = ", KNEW, " period = ", PERIOD});
            rec::close_file(log);
        }
        IDIR = s;
    }
    XOLD = XNEW;
}

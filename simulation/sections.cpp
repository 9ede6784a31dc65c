// The section tests and events of the time loop.

#include "sections.hpp"

#include "pelmox.hpp"

namespace pelmox {

namespace {

using grid::at;

constexpr int SECTION_ROW = 50;  // r = 0.49

// One hemisphere's section points: the trigger column where the sign of T
// is watched and the record column where P and T are written.
struct Hemisphere {
    const char* name;      // "north" or "south"
    int isouth;            // 0 north, 1 south
    int trigger_column;    // 151 or 251
    int record_column;     // 51 or 351
    const char* flag;      // hemisphere flag of the section energy record
};

constexpr Hemisphere NORTH{"north", 0, 151, 51, "0"};
constexpr Hemisphere SOUTH{"south", 1, 251, 351, "1"};

// Sign of T at a trigger point: +1, -1, or 0 where T has no sign (exactly
// zero or not a number).
int sign_of(double x) { return x > 0.0 ? 1 : (x < 0.0 ? -1 : 0); }

// Verdict of a section test, made by the owner of the trigger column and
// broadcast from it: negative when T changed sign since the previous step.
// A point where T has no sign keeps the stored sign, so a crossing through
// an exact zero is recorded when T comes out on the other side.
int section_test(Run& run, const Hemisphere& h, int owner, int& stored_sign) {
    int ISIGN = 0;
    if (run.MYRANK == owner) {
        const int l = h.trigger_column - run.JFIRST + 1;
        const int s = sign_of(own(run.SUB_TPLUS)[at(SECTION_ROW, l, NR)]);
        if (s != 0) {
            ISIGN = stored_sign * s;
            stored_sign = s;
        }
    }
    MPI_Bcast(&ISIGN, 1, MPI_INT, owner, run.COMM);
    return ISIGN;
}

void section_event(Run& run, const Hemisphere& h, int record_owner,
                   rec::File& energy_file) {
    if (run.MYRANK == record_owner) {
        const int l = h.record_column - run.JFIRST + 1;
        poin(own(run.SUB_PPLUS)[at(SECTION_ROW, l, NR)],
             own(run.SUB_TPLUS)[at(SECTION_ROW, l, NR)], run.TIME, run.ISTEP,
             h.name, h.isouth);
    }
    if (!run.GATHERED) {
        const int count = NR * run.NLOC;
        MPI_Allgather(own(run.SUB_PPLUS), count, MPI_DOUBLE,
                      run.PPLUS.data(), count, MPI_DOUBLE, run.COMM);
        MPI_Allgather(own(run.SUB_TPLUS), count, MPI_DOUBLE,
                      run.TPLUS.data(), count, MPI_DOUBLE, run.COMM);
        run.GATHERED = true;
    }
    call_parity(run, run.PPLUS, run.TPLUS);
    if (run.MYRANK == 0)
        rec::write_fixed(energy_file, rec::section_energy_record,
                         {run.ESYM, run.EANTI, run.TIME, h.flag});
    MPI_Barrier(run.COMM);
}

}  // namespace

void section_tests_and_events(Run& run) {
    if (section_test(run, NORTH, run.P151, run.SIGN151) < 0)
        section_event(run, NORTH, run.P51, run.esymmn_file);
    if (section_test(run, SOUTH, run.P251, run.SIGN251) < 0)
        section_event(run, SOUTH, run.P351, run.esymms_file);
}

void call_parity(Run& run, const Field& P, const Field& T) {
    parity(P.data(), T.data(), run.APPLUS.data(), run.SPPLUS.data(),
           run.ATPLUS.data(), run.STPLUS.data(), run.ENERGY, run.RP2T,
           run.PARITY_VALUE, run.TIME, NR, NG, par[1], run.g.DR,
           run.g.DTHETA, par[0], run.HSN.data(), run.HCS.data(),
           run.SN.data(), run.CS.data(), run.ESYM, run.EANTI);
}

}  // namespace pelmox

// The section tests and events of each time step: the sign of the new T at
// the north and the south trigger point, and at a sign change the record of
// P and T at the matching record point (through poin, which stays with the
// main program), the gather of the new fields and the energies of the two
// parity families in the section energy files of process 0.
#pragma once

#include "run.hpp"

namespace pelmox {

// The parity diagnostics of the full fields P and T into the run's ENERGY,
// RP2T, PARITY_VALUE, ESYM and EANTI, with the run's parity parts as
// scratch. The initial report uses it as well.
void call_parity(Run& run, const Field& P, const Field& T);

// Collective, once per step, after the toroidal step and before the level
// shift: the north test and its event, then the south test and its event,
// on the new level SUB_PPLUS, SUB_TPLUS with the step's TIME and ISTEP.
void section_tests_and_events(Run& run);

}  // namespace pelmox

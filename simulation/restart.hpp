// The restart state that a run leaves for the next one: pminus.bin (the
// model time, then P at level n-1), pzero.bin, tminus.bin and tzero.bin
// (P at level n, T at the levels n-1 and n), one framed record a field.
#pragma once

#include "records.hpp"

#include <cstddef>

namespace restart {

// The final state; each field holds `count` values.
struct State {
    double TIME;
    const double* PMINUS;
    const double* PZERO;
    const double* TMINUS;
    const double* TZERO;
    std::size_t count;
};

// The main program's handles of the four files.
struct Files {
    rec::File& pminus;
    rec::File& pzero;
    rec::File& tminus;
    rec::File& tzero;
};

// Opens the four files in the working directory, in the order above (they
// stay open for the caller to close), and rewrites them so that a run
// that dies part way leaves the previous state readable: the new state is
// written beside the old one (beside the target of a symbolic link, which
// stays a link), put on disk, and renamed over it. Where the directory
// admits no new file, the files are rewritten in place. A restart file
// that may not be written ends the run before anything is changed.
void write_state(Files files, const State& state);

}  // namespace restart

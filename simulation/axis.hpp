// The axis row (r = 0) of a new level: the mean of row 2 over all columns
// of all processes, the same value in every column.
#pragma once

#include <mpi.h>

#include "grid.hpp"

// block_col1 points at column 1 of a block of nr rows and nloc own columns.
// Row 2 is summed over the own columns in increasing order, the sums of
// all processes are added by one all-reduce, and the total is divided by
// the number of global columns ng.
static inline void axis_mean(double* block_col1, int nr, int ng, int nloc,
                             MPI_Comm comm) {
    double local = 0.0;
    for (int l = 1; l <= nloc; ++l) local += block_col1[grid::at(2, l, nr)];
    double total = 0.0;
    MPI_Allreduce(&local, &total, 1, MPI_DOUBLE, MPI_SUM, comm);
    const double mean = total / static_cast<double>(ng);
    for (int l = 1; l <= nloc; ++l) block_col1[grid::at(1, l, nr)] = mean;
}

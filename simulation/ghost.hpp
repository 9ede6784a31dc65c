// The ghost exchange: refresh the two ghost columns of a local block from
// the ring neighbours. Every exchange of the program goes through here.
#pragma once

#include <mpi.h>

// block points at ghost column 0 of an nr x (nloc + 2) block. Column 1 goes
// to the left neighbour while column nloc+1 arrives from the right one, then
// column nloc goes right while column 0 arrives from the left. The tags are
// 10 and 100 times the receiver's rank; with two processes both columns
// come from the same neighbour with the same tag, so the two calls must
// stay in this order and must not overlap.
static inline void ghost_exchange(double* block, int nr, int nloc, int left,
                                  int right, int myrank, MPI_Comm comm,
                                  MPI_Status* status) {
    double* first = block + nr;
    double* last = block + static_cast<long>(nloc) * nr;
    double* ghost_left = block;
    double* ghost_right = block + static_cast<long>(nloc + 1) * nr;
    MPI_Sendrecv(first, nr, MPI_DOUBLE, left, 10 * left, ghost_right, nr,
                 MPI_DOUBLE, right, 10 * myrank, comm, status);
    MPI_Sendrecv(last, nr, MPI_DOUBLE, right, 100 * right, ghost_left, nr,
                 MPI_DOUBLE, left, 100 * myrank, comm, status);
}

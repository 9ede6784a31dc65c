// The split of the 400 columns into equal contiguous blocks, one per
// process in rank order, and the local blocks with their ghost columns.
#pragma once

#include <vector>

namespace decomposition {

// Own columns of every process for a supported process count (2, 4, 8);
// 0 for any other count.
int columns_per_process(int nprocs);

// JGLOBAL(p, 1) and JGLOBAL(p, 2), the first and last global column of
// process p, stored first index fastest: JGLOBAL[p] and JGLOBAL[nprocs + p].
std::vector<int> column_table(int nprocs, int nloc);

// Rank of the process whose columns hold global column c.
int owner_of(const std::vector<int>& JGLOBAL, int c);

// Where a process stands in the ring of processes.
struct Place {
    int JFIRST, JLAST;  // its first and last global column
    int LEFT, RIGHT;    // ranks holding the columns before and after them
    int left_column;    // global column of ghost column 0
    int right_column;   // global column of ghost column NLOC + 1
};

Place place_of(const std::vector<int>& JGLOBAL, int myrank, int ng);

// Copy the own columns of a global field (nr x ng) into a local block;
// block_col1 points at the block's column 1. With ghosts, ghost columns 0
// and nloc + 1 are filled from the global field as well.
void scatter(const double* global, int nr, const Place& place, int nloc,
             double* block_col1, bool ghosts);

}  // namespace decomposition

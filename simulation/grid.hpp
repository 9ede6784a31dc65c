// Grid extents and the storage order shared by every field array.
#pragma once

#include <cstddef>

namespace grid {

constexpr int NR = 101;   // rows: r = (i-1)*DR, axis row 1 to outer row NR
constexpr int NG = 400;   // columns: theta = (j-1)*DTHETA, periodic
constexpr int NPOINTS = NR * NG;

// Offset of element (i, j), both counted from 1, in an array of nr rows
// stored with the row index fastest. Local blocks with ghost columns are
// addressed through a pointer to their column 1, so j = 0 and j = nloc+1
// reach the ghost columns.
constexpr std::ptrdiff_t at(int i, int j, int nr) {
    return (i - 1) + static_cast<std::ptrdiff_t>(j - 1) * nr;
}

}  // namespace grid

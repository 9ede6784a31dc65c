/*
 * Columns are split into equal blocks in rank order: columns_per_process gives the block width,
 * column_table gives each block's first and last column, and place_of and scatter read that table.
 * place_of finds a process's ring neighbours, and scatter fills its local block from a global
 * field.
 */
#include "decomposition.hpp"

#include "grid.hpp"

#include <algorithm>

namespace decomposition {

int columns_per_process(int nprocs) {
    switch (nprocs) {
        case 2: return 200;
        case 4: return 100;
        case 8: return 50;
        default: return 0;
    }
}

std::vector<int> column_table(int nprocs, int nloc) {
    std::vector<int> JGLOBAL(2 * nprocs);
    for (int p = 0; p < nprocs; ++p) {
        // For example, with nprocs = 4 and nloc = 100, p = 2 gets JGLOBAL[2] = 201 and JGLOBAL[6]
        // = 300.
        JGLOBAL[p] = p * nloc + 1;
        JGLOBAL[nprocs + p] = (p + 1) * nloc;
    }
    return JGLOBAL;
}

int owner_of(const std::vector<int>& JGLOBAL, int c) {
    const int nprocs = static_cast<int>(JGLOBAL.size()) / 2;
    for (int p = 0; p < nprocs; ++p)
        if (JGLOBAL[p] <= c && c <= JGLOBAL[nprocs + p]) return p;
    // A column outside every block, such as 0 or one above nprocs*nloc, gives -1.
    return -1;
}

Place place_of(const std::vector<int>& JGLOBAL, int myrank, int ng) {
    const int nprocs = static_cast<int>(JGLOBAL.size()) / 2;
    Place s{};
    s.JFIRST = JGLOBAL[myrank];
    s.JLAST = JGLOBAL[nprocs + myrank];
    // the columns form a ring: column ng lies left of column 1
    const bool holds_first = s.JFIRST <= 1 && 1 <= s.JLAST;
    // For example, with 4 processes rank 0 holds 1..100, so left_column is 400 and LEFT is 3.
    s.left_column = holds_first ? ng : s.JFIRST - 1;
    s.LEFT = holds_first ? nprocs - 1 : myrank - 1;
    const bool holds_last = s.JFIRST <= ng && ng <= s.JLAST;
    s.right_column = holds_last ? 1 : s.JLAST + 1;
    s.RIGHT = holds_last ? 0 : myrank + 1;
    return s;
}

void scatter(const double* global, int nr, const Place& place, int nloc,
             double* block_col1, bool ghosts) {
    auto copy_column = [&](int j, int l) {
        const double* src = global + grid::at(1, j, nr);
        // Columns are contiguous because rows run fastest, so one copy of nr values moves a whole
        // column.
        std::copy(src, src + nr, block_col1 + grid::at(1, l, nr));
    };
    for (int l = 1; l <= nloc; ++l) copy_column(place.JFIRST + l - 1, l);
    if (ghosts) {
        copy_column(place.left_column, 0);
        copy_column(place.right_column, nloc + 1);
    }
}

}  // namespace decomposition

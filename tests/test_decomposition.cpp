// The column split over 2, 4 and 8 processes: column tables, owners of the
// section columns, ring neighbours, local blocks with ghost columns, and
// the ghost exchange.
#include "decomposition.hpp"
#include "ghost.hpp"
#include "grid.hpp"

#include <gtest/gtest.h>
#include <mpi.h>

#include <cmath>
#include <map>
#include <vector>

using namespace decomposition;
using grid::NG;
using grid::NR;

namespace {

struct Split {
    std::vector<int> first, last;
    int p51, p151, p251, p351;
};

const std::map<int, Split> expected_splits = {
    {2, {{1, 201}, {200, 400}, 0, 0, 1, 1}},
    {4, {{1, 101, 201, 301}, {100, 200, 300, 400}, 0, 1, 2, 3}},
    {8,
     {{1, 51, 101, 151, 201, 251, 301, 351},
      {50, 100, 150, 200, 250, 300, 350, 400},
      1, 3, 5, 7}},
};

TEST(ColumnTable, EqualBlocksInRankOrderAndTheOwnersOfTheSectionColumns) {
    for (const auto& [n, split] : expected_splits) {
        const int nloc = columns_per_process(n);
        EXPECT_EQ(nloc, 400 / n);
        const std::vector<int> JGLOBAL = column_table(n, nloc);
        std::vector<int> first(JGLOBAL.begin(), JGLOBAL.begin() + n);
        std::vector<int> last(JGLOBAL.begin() + n, JGLOBAL.end());
        EXPECT_EQ(first, split.first) << n << " processes";
        EXPECT_EQ(last, split.last) << n << " processes";
        EXPECT_EQ(owner_of(JGLOBAL, 51), split.p51);
        EXPECT_EQ(owner_of(JGLOBAL, 151), split.p151);
        EXPECT_EQ(owner_of(JGLOBAL, 251), split.p251);
        EXPECT_EQ(owner_of(JGLOBAL, 351), split.p351);
    }
}

TEST(ColumnTable, OnlyTwoFourAndEightProcessesAreSupported) {
    for (int n : {1, 3, 5, 6, 7, 9, 16}) EXPECT_EQ(columns_per_process(n), 0) << n;
}

// The ring places of the edge processes.
TEST(Ring, NeighboursAndGhostColumnsOfTheEdgeProcesses) {
    struct Case {
        int nprocs, rank, left, right, left_column, right_column;
    };
    const Case cases[] = {
        {2, 0, 1, 1, 400, 201}, {2, 1, 0, 0, 200, 1},
        {4, 0, 3, 1, 400, 101}, {4, 3, 2, 0, 300, 1},
        {8, 0, 7, 1, 400, 51},  {8, 7, 6, 0, 350, 1},
        {8, 3, 2, 4, 150, 201},
    };
    for (const Case& c : cases) {
        const Place p =
            place_of(column_table(c.nprocs, columns_per_process(c.nprocs)),
                     c.rank, NG);
        EXPECT_EQ(p.LEFT, c.left) << c.nprocs << "/" << c.rank;
        EXPECT_EQ(p.RIGHT, c.right) << c.nprocs << "/" << c.rank;
        EXPECT_EQ(p.left_column, c.left_column) << c.nprocs << "/" << c.rank;
        EXPECT_EQ(p.right_column, c.right_column) << c.nprocs << "/" << c.rank;
    }
}

// A global field whose every value tells its row and column.
std::vector<double> labelled_field() {
    std::vector<double> f(grid::NPOINTS);
    for (int j = 1; j <= NG; ++j)
        for (int i = 1; i <= NR; ++i) f[grid::at(i, j, NR)] = 1000.0 * j + i;
    return f;
}

// On the running job: the own and ghost columns of a block equal the
// global columns, all rows included, and a ghost exchange right after the
// split changes nothing.
TEST(LocalBlocks, HoldTheGlobalColumnsAndAgreeWithTheGhostExchange) {
    int rank = 0, nprocs = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &nprocs);
    const int nloc = columns_per_process(nprocs);
    if (nloc == 0) GTEST_SKIP() << nprocs << " processes are not supported";

    const std::vector<double> global = labelled_field();
    const Place place = place_of(column_table(nprocs, nloc), rank, NG);
    std::vector<double> block(static_cast<std::size_t>(NR) * (nloc + 2), -1.0);
    scatter(global.data(), NR, place, nloc, block.data() + NR, true);

    auto global_column_of = [&](int l) {
        if (l == 0) return place.left_column;
        if (l == nloc + 1) return place.right_column;
        return place.JFIRST + l - 1;
    };
    for (int l = 0; l <= nloc + 1; ++l)
        for (int i = 1; i <= NR; ++i)
            EXPECT_EQ(block[grid::at(i, l + 1, NR)],
                      1000.0 * global_column_of(l) + i)
                << "row " << i << ", local column " << l;

    const std::vector<double> before = block;
    MPI_Status status;
    ghost_exchange(block.data(), NR, nloc, place.LEFT, place.RIGHT, rank,
                   MPI_COMM_WORLD, &status);
    EXPECT_TRUE(block == before);

    // without ghosts only the own columns are written
    std::vector<double> plain(static_cast<std::size_t>(NR) * nloc, -1.0);
    scatter(global.data(), NR, place, nloc, plain.data(), false);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), before.begin() + NR));
}

}  // namespace

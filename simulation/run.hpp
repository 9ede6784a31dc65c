// Everything the main program of pelmox owns: its files, the global fields
// and tables, the column decomposition, the local blocks and the state of
// the time loop. The phases of the run share it by reference.
#pragma once

#include <mpi.h>

#include <cstdint>
#include <vector>

#include "grid.hpp"
#include "records.hpp"

namespace pelmox {

using grid::NG;
using grid::NR;
using Field = std::vector<double>;

struct Run {
    int MYRANK = 0;
    int NPROCS = 0;
    MPI_Comm COMM = MPI_COMM_WORLD;

    // files of process 0, in their order of opening
    rec::File pminus_file, pzero_file, bound_file, param_file, tminus_file,
        tzero_file, pbound_file, esymmn_file, esymms_file;

    int NTIME = 0;
    grid::Constants g{};
    double TIME0 = 0.0, TIME = 0.0;
    double ETOR = 0.0, ENERGY = 0.0, RP2T = 0.0, PARITY_VALUE = 0.0,
           ESYM = 0.0, EANTI = 0.0;

    // grid tables
    std::vector<double> HCS = std::vector<double>(NR),
                        HSN = std::vector<double>(NR),
                        CS = std::vector<double>(NG),
                        SN = std::vector<double>(NG);

    // global fields, parity parts and the boundary response matrix
    Field PMINUS = Field(grid::NPOINTS), PZERO = Field(grid::NPOINTS),
          PPLUS = Field(grid::NPOINTS), TMINUS = Field(grid::NPOINTS),
          TZERO = Field(grid::NPOINTS), TPLUS = Field(grid::NPOINTS);
    Field APPLUS = Field(grid::NPOINTS), SPPLUS = Field(grid::NPOINTS),
          ATPLUS = Field(grid::NPOINTS), STPLUS = Field(grid::NPOINTS);
    std::vector<double> BOUND = std::vector<double>(2 * NG * NG);
    std::vector<double> ALAS2 = std::vector<double>(2 * NG);

    // coefficient tables
    Field PCOEF1 = Field(grid::NPOINTS), PCOEF2 = Field(grid::NPOINTS),
          PCOEF3 = Field(grid::NPOINTS), PCOEF4 = Field(grid::NPOINTS),
          PCOEF5 = Field(grid::NPOINTS), PTCOF5 = Field(grid::NPOINTS);
    Field TCOEF1 = Field(grid::NPOINTS), TCOEF2 = Field(grid::NPOINTS),
          TCOEF3 = Field(grid::NPOINTS), TCOEF4 = Field(grid::NPOINTS),
          TCOEF5 = Field(grid::NPOINTS);
    Field TPCOF1 = Field(grid::NPOINTS), TPCOF2 = Field(grid::NPOINTS),
          TPCOF3 = Field(grid::NPOINTS), TPCOF4 = Field(grid::NPOINTS),
          TPCOF5 = Field(grid::NPOINTS);
    Field UNDER = Field(grid::NPOINTS);
    std::vector<double> ALPHA0 = std::vector<double>(NG);

    // column decomposition; JGLOBAL(p, 1..2) stored first index fastest
    std::vector<int> JGLOBAL;
    int NLOC = 0, JFIRST = 0, JLAST = 0, LEFT = 0, RIGHT = 0;
    int P51 = 0, P151 = 0, P251 = 0, P351 = 0;
    MPI_Status MPI_STATUS{};

    // local blocks, columns 0 .. NLOC+1 (ghost columns at both ends) but
    // SUB_DIFFA, which holds columns 1 .. NLOC; the three time levels of a
    // field share one shape, so that the level shift can trade them
    std::vector<double> SUB_ALPHA, SUB_DIFFA, SUB_PPLUS, SUB_TPLUS, SUB_PZERO,
        SUB_TZERO, SUB_PMINUS, SUB_TMINUS;

    // time loop
    std::int64_t NSTEPS = 0, ISTEP = 0;
    int SIGN151 = 0, SIGN251 = 0;
    bool GATHERED = false;
    double T0 = 0.0, RTIME = 0.0, PTIME = 0.0;
};

// Column 1 of a block with ghost columns: the start of its own columns.
inline double* own(std::vector<double>& block) { return block.data() + NR; }

}  // namespace pelmox

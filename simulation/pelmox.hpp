// The routines of the simulation and the shared block par.
//
// Every argument is passed by reference (arrays as a pointer to their first
// element); the routines have C linkage so that each object file defines
// exactly the routine's own name. Arrays are plain blocks of doubles with
// the row index fastest; their extents travel as the integer arguments.
#pragma once

#include <mpi.h>
#include <cstdint>

extern "C" {

// par(1..5): pi, ETA0 = 1, alpha amplitude, shear amplitude, 1.
// Defined by the main program; morbek reads par(3) and par(4).
extern double par[5];

// Poloidal coefficient tables (DuFort-Frankel weights).
void vaskel(double* PCOEF1, double* PCOEF2, double* PCOEF3, double* PCOEF4,
            double* PCOEF5, double* PTCOF5, const int& NR, const int& NG,
            const double& DR, const double& DTHETA, const double& DT,
            const double& RSTART, const double& RSPARE, const int& ISPARE,
            const double* SN, const double* CS, const double* HSN,
            const double* HCS);

// Toroidal, shear-coupling and alpha tables; reads par(3), par(4).
void morbek(double* TCOEF1, double* TCOEF2, double* TCOEF3, double* TCOEF4,
            double* TCOEF5, double* TPCOF1, double* TPCOF2, double* TPCOF3,
            double* TPCOF4, double* TPCOF5, double* UNDER, double* ALPHA0,
            const int& NR, const int& NG, const double& DR,
            const double& DTHETA, const double& DT, const double& RSTART,
            const double& RSPARE, const double* HSN, const double* HCS,
            const double* SN, const double* CS);

// One poloidal step on the own columns. SUB_PZERO, SUB_TZERO and SUB_ALPHA
// point at ghost column 0 of their blocks; the other blocks at column 1.
void npstep(const double* PCOEF1, const double* PCOEF2, const double* PCOEF3,
            const double* PCOEF4, const double* PCOEF5, const double* PTCOF5,
            const double* SUB_PMINUS, const double* SUB_PZERO,
            double* SUB_PPLUS, const double* SUB_TZERO, double* SUB_DIFFA,
            const double* UNDER, const double* ALPHA0, double* SUB_ALPHA,
            double* ALAS2, const double* BOUND, const double& DR,
            const double& DTHETA, const double& DT, const double& RSTART,
            const int& NR, const int& NG, const int& IQ, const double* HSN,
            const double* HCS, const double* SN, const double* CS,
            const MPI_Comm& COMM, const int* JGLOBAL, const int& NPROCS,
            const int& NLOC);

// One toroidal step on the own columns (after npstep of the same step).
void tirvan(const double* TCOEF1, const double* TCOEF2, const double* TCOEF3,
            const double* TCOEF4, const double* TCOEF5, const double* TPCOF1,
            const double* TPCOF2, const double* TPCOF3, const double* TPCOF4,
            const double* TPCOF5, const double* SUB_TMINUS,
            const double* SUB_TZERO, double* SUB_TPLUS,
            const double* SUB_PZERO, const double& DR, const double& DTHETA,
            const double& DT, const int& NR, const int& NG,
            const double& RSTART, const int& IQ, const double* SUB_DIFFA,
            const double* UNDER, const double* ALPHA0, double* SUB_ALPHA,
            const double* HSN, const double* HCS, const double* SN,
            const double* CS, const MPI_Comm& COMM, const int* JGLOBAL,
            const int& NPROCS, const int& NLOC);

// Toroidal energy of a field array T.
double ten(const double* F, const int& NR, const int& NG, const double& ETA0,
           const double& DR, const double& DTHETA, const double& PI,
           const double* HSN, const double* HCS, const double* SN,
           const double* CS);

// Poloidal energy of the field derived from a potential array P.
double pen(const double* F, const int& NR, const int& NG, const double& ETA0,
           const double& DR, const double& DTHETA, const double& PI,
           const double* HSN, const double* HCS, const double* SN,
           const double* CS);

// Split P and T into parts even and odd under theta -> -theta and measure
// the energies of the two parity families.
void parity(const double* P, const double* T, double* APPLUS, double* SPPLUS,
            double* ATPLUS, double* STPLUS, double& ENERGY, double& RP2T,
            double& PARITY_VALUE, const double& TIME, const int& NR,
            const int& NG, const double& ETA0, const double& DR,
            const double& DTHETA, const double& PI, const double* HSN,
            const double* HCS, const double* SN, const double* CS,
            double& ESYM, double& EANTI);

// Turning points of a scalar series; never called by the program itself.
void eig(const double& XNEW, double& XOLD, double& XREF, const int& KNEW,
         int& KOLD, int& IDIR, const double& DTK, double& PERIOD,
         double& RATE, int& IFLAG);

// Event line on standard output and section record on the section file of
// the hemisphere (ISOUTH = 0: north). Lives with the main program.
void poin(const double& PSEC, const double& TSEC, const double& TIME,
          const std::int64_t& ISTEP, const char* SECNAME, const int& ISOUTH);

}  // extern "C"

// pelmox: the poloidal potential P and the toroidal field T of an
// axisymmetric field in the cross-section of a torus, advanced by an
// explicit three-level (DuFort-Frankel) update on a 101 x 400 grid in
// toroidal coordinates, the columns split in equal blocks over 2, 4 or 8
// processes.
//
// The run continues from the restart state on disk, records a section
// event whenever T changes sign at one of two trigger points, and rewrites
// the restart state at the end. The phases run in the order of main().

#include "decomposition.hpp"
#include "ghost.hpp"
#include "grid.hpp"
#include "pelmox.hpp"
#include "records.hpp"
#include "restart.hpp"
#include "run.hpp"
#include "sections.hpp"

#include <mpi.h>
#include <xmmintrin.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

extern "C" {
double par[5];
}

namespace {

using grid::at;
using pelmox::call_parity;
using pelmox::Field;
using pelmox::NG;
using pelmox::NR;
using pelmox::own;
using pelmox::Run;
using pelmox::section_tests_and_events;

constexpr int IQ = 1;        // quenching coefficient of the alpha source
constexpr int ISPARE = 2;    // placeholder argument of vaskel
constexpr int STEPS_PER_UNIT = 6000;

// Exit status of a run refused for its process count: the run did not
// happen, and scripts that chain runs must see that.
constexpr int EXIT_UNSUPPORTED_COUNT = 1;

// The two section files, written through poin on the owners of the record
// columns.
rec::File north_section;
rec::File south_section;

void release(std::vector<double>& v) { std::vector<double>().swap(v); }

// A whole field array as the target of a framed record.
rec::Target into(Field& f) { return rec::Target(f.data(), f.size()); }

// ---------------------------------------------------------------- start-up

void broadcast(double* data, int count, const Run& run) {
    MPI_Bcast(data, count, MPI_DOUBLE, 0, run.COMM);
}

void start_up(Run& run, int& argc, char**& argv) {
    // flush-to-zero and denormals-are-zero for the whole run
    _mm_setcsr(_mm_getcsr() | 0x8040);

    MPI_Init(&argc, &argv);
    MPI_Comm_rank(run.COMM, &run.MYRANK);
    MPI_Comm_size(run.COMM, &run.NPROCS);
    rec::write_free(rec::standard_error(),
                    {"Pr ", run.MYRANK, " of ", run.NPROCS, " alive."});

    const bool root = run.MYRANK == 0;
    if (root) {
        rec::open_file(run.pminus_file, "pminus.bin");
        rec::open_file(run.pzero_file, "pzero.bin");
        rec::open_file(run.bound_file, "../NormalRun/wudra.txt");
        rec::open_file(run.param_file, "npelmox.inp");
        rec::open_file(run.tminus_file, "tminus.bin");
        rec::open_file(run.tzero_file, "tzero.bin");
        rec::open_file(run.pbound_file, "pbound.dat");
        rec::open_file(run.esymmn_file, "esymmn.dat");
        rec::open_file(run.esymms_file, "esymms.dat");
    }
    par[0] = 3.141592653589793;  // the double nearest to pi
    par[1] = 1.0;

    if (root) {
        rec::read_free(run.param_file, {par[2]});
        rec::read_free(run.param_file, {par[3]});
        rec::read_free(run.param_file, {run.NTIME});
        rec::write_free(rec::standard_output(), {par[2], par[3]});
        rec::write_free(rec::standard_output(), {par[0]});
    }
    MPI_Bcast(&run.NTIME, 1, MPI_INT, 0, run.COMM);
    broadcast(&par[2], 2, run);

    par[4] = 1.0;
    run.g = grid::constants(par[0], par[1]);

    if (root)
        rec::read_fixed(run.bound_file, rec::boundary_matrix_line,
                        run.BOUND.data(), run.BOUND.size());
    broadcast(run.BOUND.data(), static_cast<int>(run.BOUND.size()), run);

    grid::fill_tables(par[1], run.g.DR, run.g.DTHETA, run.HCS.data(),
                      run.HSN.data(), run.CS.data(), run.SN.data());

    if (root) {
        rec::read_framed(run.pminus_file, {run.TIME0});
        rec::read_framed(run.pminus_file, {into(run.PMINUS)});
        rec::read_framed(run.pzero_file, {into(run.PZERO)});
        rec::read_framed(run.tminus_file, {into(run.TMINUS)});
        rec::read_framed(run.tzero_file, {into(run.TZERO)});
    }
    broadcast(&run.TIME0, 1, run);
    for (Field* f : {&run.PMINUS, &run.PZERO, &run.TMINUS, &run.TZERO})
        broadcast(f->data(), grid::NPOINTS, run);
    if (root) {
        rec::close_file(run.pminus_file);
        rec::close_file(run.pzero_file);
        rec::close_file(run.tminus_file);
        rec::close_file(run.tzero_file);
    }
    run.TIME = run.TIME0;
}

// ---------------------------------------------------------- initial report

void initial_report(Run& run) {
    const bool root = run.MYRANK == 0;
    rec::File& out = rec::standard_output();
    run.ETOR = ten(run.TZERO.data(), NR, NG, par[1], run.g.DR, run.g.DTHETA,
                   par[0], run.HSN.data(), run.HCS.data(), run.SN.data(),
                   run.CS.data());
    if (root) {
        // the label names TPLUS, but the value is the current T
        rec::write_free(out, {"ETOR = ", run.ETOR, " TPLUS(10,10)",
                              run.TZERO[at(10, 10, NR)]});
        rec::write_free(out, {"TMINUS(10,10)= ", run.TMINUS[at(10, 10, NR)]});
        rec::write_free(out, {"first call to parity"});
    }
    call_parity(run, run.PZERO, run.TZERO);
    if (root) {
        rec::write_free(out, {"Initial parity", run.PARITY_VALUE,
                              "Initial rp2t", run.RP2T});
        rec::write_free(out, {"Initial energy", run.ENERGY, "Initial time",
                              run.TIME});
        rec::write_free(out, {"end of first call to parity"});
    }
}

// ------------------------------------------------------ coefficient tables

void coefficient_tables(Run& run) {
    const grid::Constants& g = run.g;
    vaskel(run.PCOEF1.data(), run.PCOEF2.data(), run.PCOEF3.data(),
           run.PCOEF4.data(), run.PCOEF5.data(), run.PTCOF5.data(), NR, NG,
           g.DR, g.DTHETA, g.DT, g.RSTART, g.RSPARE, ISPARE, run.SN.data(),
           run.CS.data(), run.HSN.data(), run.HCS.data());
    morbek(run.TCOEF1.data(), run.TCOEF2.data(), run.TCOEF3.data(),
           run.TCOEF4.data(), run.TCOEF5.data(), run.TPCOF1.data(),
           run.TPCOF2.data(), run.TPCOF3.data(), run.TPCOF4.data(),
           run.TPCOF5.data(), run.UNDER.data(), run.ALPHA0.data(), NR, NG,
           g.DR, g.DTHETA, g.DT, g.RSTART, g.RSPARE, run.HSN.data(),
           run.HCS.data(), run.SN.data(), run.CS.data());
}

// ---------------------------------------------------- column decomposition

void decompose(Run& run) {
    rec::File& err = rec::standard_error();
    rec::write_free(err, {"Before allocation of any dynamic arrays"});
    rec::write_free(err, {run.NPROCS});

    run.NLOC = decomposition::columns_per_process(run.NPROCS);
    run.JGLOBAL = decomposition::column_table(run.NPROCS, run.NLOC);
    switch (run.NPROCS) {
        case 2: rec::write_free(err, {"Allocated global for two processors"}); break;
        case 4: rec::write_free(err, {"Allocated global for four processors"}); break;
        case 8: rec::write_free(err, {"Allocated global for eight processors"}); break;
        default:
            rec::write_free(err,
                            {"Unsupported number of processors! Use 2, 4 or 8"});
            MPI_Finalize();
            std::exit(EXIT_UNSUPPORTED_COUNT);
    }

    const std::size_t plain = static_cast<std::size_t>(NR) * run.NLOC;
    const std::size_t ghosted = static_cast<std::size_t>(NR) * (run.NLOC + 2);
    run.SUB_ALPHA.assign(ghosted, 0.0);
    run.SUB_DIFFA.assign(plain, 0.0);
    run.SUB_PPLUS.assign(ghosted, 0.0);
    run.SUB_TPLUS.assign(ghosted, 0.0);
    run.SUB_PZERO.assign(ghosted, 0.0);
    run.SUB_TZERO.assign(ghosted, 0.0);
    run.SUB_PMINUS.assign(ghosted, 0.0);
    run.SUB_TMINUS.assign(ghosted, 0.0);

    const decomposition::Place place =
        decomposition::place_of(run.JGLOBAL, run.MYRANK, NG);
    run.JFIRST = place.JFIRST;
    run.JLAST = place.JLAST;
    run.LEFT = place.LEFT;
    run.RIGHT = place.RIGHT;
    using decomposition::scatter;
    scatter(run.PZERO.data(), NR, place, run.NLOC, own(run.SUB_PZERO), true);
    scatter(run.TZERO.data(), NR, place, run.NLOC, own(run.SUB_TZERO), true);
    scatter(run.PMINUS.data(), NR, place, run.NLOC, own(run.SUB_PMINUS), false);
    scatter(run.TMINUS.data(), NR, place, run.NLOC, own(run.SUB_TMINUS), false);

    run.P151 = decomposition::owner_of(run.JGLOBAL, 151);
    run.P51 = decomposition::owner_of(run.JGLOBAL, 51);
    run.P251 = decomposition::owner_of(run.JGLOBAL, 251);
    run.P351 = decomposition::owner_of(run.JGLOBAL, 351);
}

// ------------------------------------------------------------ section files

void open_section_files(Run& run) {
    if (run.MYRANK == run.P351) rec::open_file(south_section, "pelmoxs.px");
    if (run.MYRANK == run.P51) rec::open_file(north_section, "pelmoxn.px");
    run.SIGN151 = 0;
    run.SIGN251 = 0;
}

// --------------------------------------------------------------- time loop

void step_fields(Run& run) {
    const grid::Constants& g = run.g;
    npstep(run.PCOEF1.data(), run.PCOEF2.data(), run.PCOEF3.data(),
           run.PCOEF4.data(), run.PCOEF5.data(), run.PTCOF5.data(),
           own(run.SUB_PMINUS), run.SUB_PZERO.data(), own(run.SUB_PPLUS),
           run.SUB_TZERO.data(), run.SUB_DIFFA.data(), run.UNDER.data(),
           run.ALPHA0.data(), run.SUB_ALPHA.data(), run.ALAS2.data(),
           run.BOUND.data(), g.DR, g.DTHETA, g.DT, g.RSTART, NR, NG, IQ,
           run.HSN.data(), run.HCS.data(), run.SN.data(), run.CS.data(),
           run.COMM, run.JGLOBAL.data(), run.NPROCS, run.NLOC);
    // The toroidal weights equal the poloidal ones bit for bit, so the
    // toroidal step reads the tables that the poloidal step has just
    // brought into cache instead of five more of the same values.
    tirvan(run.PCOEF1.data(), run.PCOEF2.data(), run.PCOEF3.data(),
           run.PCOEF4.data(), run.PCOEF5.data(), run.TPCOF1.data(),
           run.TPCOF2.data(), run.TPCOF3.data(), run.TPCOF4.data(),
           run.TPCOF5.data(), own(run.SUB_TMINUS), run.SUB_TZERO.data(),
           own(run.SUB_TPLUS), run.SUB_PZERO.data(), g.DR, g.DTHETA, g.DT,
           NR, NG, g.RSTART, IQ, run.SUB_DIFFA.data(), run.UNDER.data(),
           run.ALPHA0.data(), run.SUB_ALPHA.data(), run.HSN.data(),
           run.HCS.data(), run.SN.data(), run.CS.data(), run.COMM,
           run.JGLOBAL.data(), run.NPROCS, run.NLOC);
}

// previous <- current <- new, on the own columns. The three level blocks of
// a field trade places instead of copying columns: the old previous level
// becomes the scratch block of the next step's new level, and the ghost
// columns of the new current level are refreshed by the exchange that
// follows.
void shift_levels(Run& run) {
    std::swap(run.SUB_PMINUS, run.SUB_PZERO);
    std::swap(run.SUB_PZERO, run.SUB_PPLUS);
    std::swap(run.SUB_TMINUS, run.SUB_TZERO);
    std::swap(run.SUB_TZERO, run.SUB_TPLUS);
}

void exchange_ghosts(Run& run, std::vector<double>& block) {
    ghost_exchange(block.data(), NR, run.NLOC, run.LEFT, run.RIGHT,
                   run.MYRANK, run.COMM, &run.MPI_STATUS);
}

void time_loop(Run& run) {
    run.RTIME = 0.0;
    run.PTIME = 0.0;
    run.T0 = MPI_Wtime();
    // a 64-bit step count, so that runs longer than 357,913 units work
    run.NSTEPS = static_cast<std::int64_t>(run.NTIME) * STEPS_PER_UNIT;
    for (run.ISTEP = 1; run.ISTEP <= run.NSTEPS; ++run.ISTEP) {
        run.TIME = static_cast<double>(run.ISTEP) / 6000.0 + run.TIME0;
        run.GATHERED = false;
        const double a = MPI_Wtime();
        step_fields(run);
        const double b = MPI_Wtime();
        run.RTIME = run.RTIME - a + b;
        section_tests_and_events(run);
        const double c = MPI_Wtime();
        run.PTIME = run.PTIME - b + c;
        shift_levels(run);
        exchange_ghosts(run, run.SUB_PZERO);
        exchange_ghosts(run, run.SUB_TZERO);
    }
}

// ------------------------------------------------------------- end of run

void end_of_run(Run& run) {
    MPI_Barrier(run.COMM);
    const double TLOOP = MPI_Wtime() - run.T0;
    double TLOOPSUM = 0.0, RSUM = 0.0, PSUM = 0.0;
    MPI_Reduce(&TLOOP, &TLOOPSUM, 1, MPI_DOUBLE, MPI_SUM, 0, run.COMM);
    MPI_Reduce(&run.RTIME, &RSUM, 1, MPI_DOUBLE, MPI_SUM, 0, run.COMM);
    MPI_Reduce(&run.PTIME, &PSUM, 1, MPI_DOUBLE, MPI_SUM, 0, run.COMM);

    const bool root = run.MYRANK == 0;
    rec::File& out = rec::standard_output();
    if (root) {
        const double n = static_cast<double>(run.NPROCS);
        rec::write_free(out, {"time spent in simulation loop: ", TLOOPSUM / n});
        rec::write_free(out, {"routine time: ", RSUM / n});
        rec::write_free(out, {"poincare time: ", PSUM / n});
    }

    const int count = NR * run.NLOC;
    auto gather = [&](const double* own_columns, Field& global) {
        MPI_Gather(own_columns, count, MPI_DOUBLE, global.data(), count,
                   MPI_DOUBLE, 0, run.COMM);
    };
    gather(own(run.SUB_PMINUS), run.PMINUS);
    gather(own(run.SUB_TMINUS), run.TMINUS);
    gather(own(run.SUB_PZERO), run.PZERO);
    gather(own(run.SUB_TZERO), run.TZERO);

    std::vector<int>().swap(run.JGLOBAL);
    for (auto* block : {&run.SUB_ALPHA, &run.SUB_DIFFA, &run.SUB_PPLUS,
                        &run.SUB_TPLUS, &run.SUB_PZERO, &run.SUB_TZERO,
                        &run.SUB_PMINUS, &run.SUB_TMINUS})
        release(*block);

    if (root) {
        rec::write_free(out, {"end of time-loop"});
        restart::write_state(
            {run.pminus_file, run.pzero_file, run.tminus_file, run.tzero_file},
            {run.TIME, run.PMINUS.data(), run.PZERO.data(), run.TMINUS.data(),
             run.TZERO.data(), grid::NPOINTS});
        // rows 99 and 100, next to the outer row, in column order
        for (int row : {99, 100}) {
            std::vector<double> values(NG);
            for (int j = 1; j <= NG; ++j) values[j - 1] = run.PZERO[at(row, j, NR)];
            rec::write_free(run.pbound_file, {rec::Item(values.data(), values.size())});
        }
        rec::write_free(out, {"end of write-statements"});
        for (rec::File* f : {&run.pminus_file, &run.pzero_file, &run.bound_file,
                             &run.param_file, &run.tminus_file, &run.tzero_file,
                             &run.pbound_file, &run.esymmn_file,
                             &run.esymms_file})
            rec::close_file(*f);
        rec::write_free(out, {"end of program"});
    }
    if (run.MYRANK == run.P351) rec::close_file(south_section);
    if (run.MYRANK == run.P51) rec::close_file(north_section);

    MPI_Finalize();
    rec::write_free(rec::standard_error(),
                    {"Pr ", run.MYRANK, " MPI library finalized"});
}

}  // namespace

// The event line on standard output and the section record on the section
// file of the hemisphere.
extern "C" void poin(const double& PSEC, const double& TSEC,
                     const double& TIME, const std::int64_t& ISTEP,
                     const char* SECNAME, const int& ISOUTH) {
    rec::write_fixed(rec::standard_output(), rec::event_line,
                     {std::string_view(SECNAME, 5), PSEC, TSEC, ISTEP});
    rec::write_fixed(ISOUTH == 0 ? north_section : south_section,
                     rec::section_record, {PSEC, TSEC, TIME});
}

int main(int argc, char** argv) {
    static Run run;  // large: keep it off the stack
    start_up(run, argc, argv);
    initial_report(run);
    coefficient_tables(run);
    decompose(run);
    open_section_files(run);
    time_loop(run);
    end_of_run(run);
    return 0;
}

// The section tests and events of a step, driven directly on 2, 4 and 8
// processes with hand-made local blocks whose values name their row, their
// column and their time level, so that the level watched, the trigger and
// record columns and the fields gathered all show in what the phase does.
// poin is replaced by a recorder of its arguments.
#include "pelmox.hpp"
#include "records.hpp"
#include "sections.hpp"
#include "test_files.hpp"

#include <gtest/gtest.h>
#include <mpi.h>

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

extern "C" double par[5];
double par[5] = {3.141592653589793, 1.0, 0.0, 0.0, 1.0};

namespace {

struct PoinCall {
    double PSEC, TSEC, TIME;
    std::int64_t ISTEP;
    std::string SECNAME;
    int ISOUTH;
};

std::vector<PoinCall> poin_calls;  // of this process, in call order

}  // namespace

// Stands in for the main program's poin: records what an event passes.
extern "C" void poin(const double& PSEC, const double& TSEC,
                     const double& TIME, const std::int64_t& ISTEP,
                     const char* SECNAME, const int& ISOUTH) {
    poin_calls.push_back({PSEC, TSEC, TIME, ISTEP, std::string(SECNAME, 5), ISOUTH});
}

namespace {

using grid::NG;
using grid::NR;
using pelmox::Field;
using pelmox::Run;

const double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double TIME0 = 2.5;
constexpr int STEPS = 3;

// The sign of T at every point, level by level: the restart state's for
// the current and previous levels of step 1, then that of the new level
// of each step; and the one step in which both hemispheres must fire.
struct SignHistory {
    const char* name;
    int restart;
    int steps[STEPS];
    int event_step;
};

void PrintTo(const SignHistory& h, std::ostream* os) { *os << h.name; }

int sign_at(const SignHistory& h, int level) {
    return level < 1 ? h.restart : h.steps[level - 1];
}

// P and T of time level n (the new level of step n; 0 and -1 the current
// and previous levels of step 1) as functions of row i and global column
// j: the whole part names the point, the fraction the field and the level
// (n/8 for P, n/8 + 1/16 for T, exact in binary), and T has the sign of
// its level.
auto p_level(int n) {
    return [n](int i, int j) { return 1000.0 * j + i + n / 8.0; };
}
auto t_level(const SignHistory& h, int n) {
    return [s = sign_at(h, n), n](int i, int j) {
        return s * (1000.0 * j + i + n / 8.0 + 1.0 / 16.0);
    };
}

// Owners of the record columns 51 and 351 for each process count.
struct RecordOwners {
    int north, south;
};
const std::map<int, RecordOwners> record_owners = {
    {2, {0, 1}}, {4, {0, 3}}, {8, {1, 7}}};

// The main program's data as far as the section phase reads it: grid
// tables, the process's columns, the owners of the four section columns.
std::unique_ptr<Run> make_run() {
    auto run = std::make_unique<Run>();
    MPI_Comm_rank(MPI_COMM_WORLD, &run->MYRANK);
    MPI_Comm_size(MPI_COMM_WORLD, &run->NPROCS);
    run->g = grid::constants(par[0], par[1]);
    grid::fill_tables(par[1], run->g.DR, run->g.DTHETA, run->HCS.data(),
                      run->HSN.data(), run->CS.data(), run->SN.data());
    run->NLOC = NG / run->NPROCS;
    run->JFIRST = run->MYRANK * run->NLOC + 1;
    const auto owner = [&](int column) { return (column - 1) / run->NLOC; };
    run->P51 = owner(51);
    run->P151 = owner(151);
    run->P251 = owner(251);
    run->P351 = owner(351);
    return run;
}

// The own columns of a field in a local block, NaN in its ghost columns.
template <typename Value>
void fill_block(std::vector<double>& block, const Run& run, Value value) {
    block.assign(static_cast<std::size_t>(NR) * (run.NLOC + 2), NaN);
    for (int l = 1; l <= run.NLOC; ++l)
        for (int i = 1; i <= NR; ++i)
            block[grid::at(i, l + 1, NR)] = value(i, run.JFIRST + l - 1);
}

template <typename Value>
Field full_field(Value value) {
    Field f(grid::NPOINTS);
    for (int j = 1; j <= NG; ++j)
        for (int i = 1; i <= NR; ++i) f[grid::at(i, j, NR)] = value(i, j);
    return f;
}

// Number of elements that differ; the first one described in *where.
int mismatches(const Field& got, const Field& want, std::string* where) {
    int n = 0;
    for (int j = 1; j <= NG; ++j)
        for (int i = 1; i <= NR; ++i) {
            const double g = got[grid::at(i, j, NR)], w = want[grid::at(i, j, NR)];
            if (g == w) continue;
            if (n++ == 0) {
                std::ostringstream s;
                s.precision(17);
                s << "row " << i << " column " << j << ": " << g << ", want " << w;
                *where = s.str();
            }
        }
    return n;
}

double time_of(int step) { return static_cast<double>(step) / 6000.0 + TIME0; }

class SectionPhase : public testing::TestWithParam<SignHistory> {};

// Three steps as the time loop makes them; the phase must fire both
// hemispheres in the one step whose new T has the other sign than the new
// T of the step before, and record there the new level at row 50 of the
// record columns 51 and 351.
TEST_P(SectionPhase, FiresOnTheNewLevelAndRecordsTheRecordColumns) {
    const SignHistory h = GetParam();
    const auto run = make_run();
    ASSERT_EQ(record_owners.count(run->NPROCS), 1u) << "run on 2, 4 or 8 processes";
    const RecordOwners owners = record_owners.at(run->NPROCS);
    const bool root = run->MYRANK == 0;
    const ScratchDir dir("pelmox-sections");
    if (root) {
        rec::open_file(run->esymmn_file, (dir.path() / "esymmn.dat").string());
        rec::open_file(run->esymms_file, (dir.path() / "esymms.dat").string());
    }

    poin_calls.clear();
    for (int k = 1; k <= STEPS; ++k) {
        run->ISTEP = k;
        run->TIME = time_of(k);
        run->GATHERED = false;
        fill_block(run->SUB_PPLUS, *run, p_level(k));
        fill_block(run->SUB_PZERO, *run, p_level(k - 1));
        fill_block(run->SUB_PMINUS, *run, p_level(k - 2));
        fill_block(run->SUB_TPLUS, *run, t_level(h, k));
        fill_block(run->SUB_TZERO, *run, t_level(h, k - 1));
        fill_block(run->SUB_TMINUS, *run, t_level(h, k - 2));
        pelmox::section_tests_and_events(*run);
    }

    // poin: called by the owner of each record column, once, in the event step
    const int e = h.event_step;
    const auto p_new = p_level(e);
    const auto t_new = t_level(h, e);
    std::vector<PoinCall> want;
    if (run->MYRANK == owners.north)
        want.push_back({p_new(50, 51), t_new(50, 51), time_of(e), e, "north", 0});
    if (run->MYRANK == owners.south)
        want.push_back({p_new(50, 351), t_new(50, 351), time_of(e), e, "south", 1});
    ASSERT_EQ(poin_calls.size(), want.size()) << "rank " << run->MYRANK;
    for (std::size_t c = 0; c < want.size(); ++c) {
        const PoinCall& got = poin_calls[c];
        EXPECT_EQ(got.SECNAME, want[c].SECNAME);
        EXPECT_EQ(got.PSEC, want[c].PSEC) << want[c].SECNAME;
        EXPECT_EQ(got.TSEC, want[c].TSEC) << want[c].SECNAME;
        EXPECT_EQ(got.TIME, want[c].TIME) << want[c].SECNAME;
        EXPECT_EQ(got.ISTEP, want[c].ISTEP) << want[c].SECNAME;
        EXPECT_EQ(got.ISOUTH != 0, want[c].ISOUTH != 0) << want[c].SECNAME;
    }

    // every process holds the full new fields of the event step
    const Field P = full_field(p_new);
    const Field T = full_field(t_new);
    std::string where;
    EXPECT_EQ(mismatches(run->PPLUS, P, &where), 0) << "PPLUS, first at " << where;
    EXPECT_EQ(mismatches(run->TPLUS, T, &where), 0) << "TPLUS, first at " << where;

    // process 0: one section energy record per hemisphere, with the
    // energies of the two parity families of those fields
    if (!root) return;
    rec::close_file(run->esymmn_file);
    rec::close_file(run->esymms_file);
    Field parts[4];
    for (Field& f : parts) f.assign(grid::NPOINTS, 0.0);
    double energy = 0.0, rp2t = 0.0, parity_value = 0.0, esym = 0.0, eanti = 0.0;
    parity(P.data(), T.data(), parts[0].data(), parts[1].data(), parts[2].data(),
           parts[3].data(), energy, rp2t, parity_value, time_of(e), NR, NG,
           par[1], run->g.DR,
           run->g.DTHETA, par[0], run->HSN.data(), run->HCS.data(),
           run->SN.data(), run->CS.data(), esym, eanti);
    const std::string energies = rec::exponent_field(esym, 20, 13, 'D') +
                                 rec::exponent_field(eanti, 20, 13, 'D') +
                                 rec::exponent_field(time_of(e), 20, 13, 'D');
    ASSERT_NE(energies.substr(0, 20), energies.substr(20, 20))
        << "the two energies must differ for the order to show";
    EXPECT_EQ(file_text(dir.path() / "esymmn.dat"), energies + " 0\n");
    EXPECT_EQ(file_text(dir.path() / "esymms.dat"), energies + " 1\n");
}

// Both directions of the change count; the first step of a run never
// fires, even where its new T has the other sign than the current level.
INSTANTIATE_TEST_SUITE_P(
    Histories, SectionPhase,
    testing::Values(SignHistory{"falling", +1, {+1, -1, -1}, 2},
                    SignHistory{"rising", -1, {-1, +1, +1}, 2},
                    SignHistory{"first_step_never_fires", +1, {-1, -1, +1}, 3}),
    [](const testing::TestParamInfo<SignHistory>& info) { return info.param.name; });

}  // namespace

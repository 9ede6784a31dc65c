// Whole runs of pelmox in scratch case directories made by makecase.
#pragma once

#include "test_files.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace runs {

namespace fs = std::filesystem;

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Result {
    int status = -1;        // exit status of the whole job
    double seconds = 0.0;   // wall time of the job
    std::string out, err;   // standard output and standard error
};

// A case directory: <dir>/NormalRun/wudra.txt beside the working
// directory <dir>/run.
struct Case {
    fs::path dir;
    fs::path run() const { return dir / "run"; }
    fs::path at(const std::string& name) const { return run() / name; }
};

inline int shell(const std::string& command) {
    return exit_status(std::system(command.c_str()));
}

// A fresh, empty scratch directory for one test, inside one directory of
// this test program that goes when the program ends.
inline fs::path scratch(const std::string& name) {
    static const ScratchDir root("pelmox-runs");
    const fs::path dir = root.path() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Makes a complete case; options are passed to makecase as they stand.
inline Case make_case(const std::string& name, const std::string& options) {
    Case c{scratch(name)};
    const int rc = shell(std::string(MAKECASE_BIN) + " " + c.dir.string() +
                         " " + options + " > /dev/null");
    EXPECT_EQ(rc, 0) << "makecase failed for " << name;
    return c;
}

// Runs pelmox as nprocs processes in dir; extra goes to mpirun, and
// program_setup is a shell command that every process of pelmox runs
// before the program (a ulimit, say), so that the launcher itself is never
// inside the fault being tested. Standard output and error are caught
// beside dir, so that dir holds only what the program writes. A job that
// outlives its time is killed, launcher and all.
inline Result run_pelmox(const fs::path& dir, int nprocs,
                         const std::string& extra = "",
                         const std::string& program_setup = "") {
    Result r;
    const fs::path out = dir.parent_path() / (dir.filename().string() + ".stdout");
    const fs::path err = dir.parent_path() / (dir.filename().string() + ".stderr");
    const std::string program =
        program_setup.empty()
            ? std::string(PELMOX_BIN)
            : "sh -c '" + program_setup + "; exec \"$0\"' " + PELMOX_BIN;
    const auto start = std::chrono::steady_clock::now();
    r.status = shell("cd " + dir.string() + " && timeout -k 10 300 " + RUN_MPI + " " +
                     std::to_string(nprocs) + " " + extra + " " + program + " > " +
                     out.string() + " 2> " + err.string() + " < /dev/null");
    r.seconds = std::chrono::duration<double>(
                    std::chrono::steady_clock::now() - start)
                    .count();
    r.out = file_text(out);
    r.err = file_text(err);
    fs::remove(out);
    fs::remove(err);
    return r;
}

// Sets the run length in a case's run parameter file, keeping the two
// amplitudes.
inline void set_ntime(const Case& c, int ntime) {
    auto lines = lines_of(file_text(c.at("npelmox.inp")));
    ASSERT_GE(lines.size(), 3u);
    write_text(c.at("npelmox.inp"),
               lines[0] + "\n" + lines[1] + "\n" + std::to_string(ntime) + "\n");
}

const std::vector<std::string> restart_files = {"pminus.bin", "pzero.bin",
                                                "tminus.bin", "tzero.bin"};

// The data of the framed records of a restart file, as doubles.
inline std::vector<double> restart_values(const fs::path& p) {
    const std::string bytes = file_text(p);
    std::vector<double> values;
    std::size_t pos = 0;
    while (pos + 4 <= bytes.size()) {
        std::int32_t n = 0;
        std::memcpy(&n, bytes.data() + pos, 4);
        const std::size_t first = values.size();
        values.resize(first + n / 8);
        std::memcpy(values.data() + first, bytes.data() + pos + 4, n);
        pos += 8 + n;
    }
    return values;
}

}  // namespace runs

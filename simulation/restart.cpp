// Rewrite of the restart state at the end of a run.
#include "restart.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace restart {
namespace {

const char* const NAMES[4] = {"pminus.bin", "pzero.bin", "tminus.bin",
                              "tzero.bin"};

// The file that a path names, its symbolic links followed.
std::string resolved(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(path, ec);
    return ec ? path : real.string();
}

// Creates `fresh` at `path` with the permission bits of `original`; false
// where the directory admits no new file (no write permission, or marked
// immutable). Any other refusal is an open failure.
bool create_beside(rec::File& fresh, const std::string& path,
                   const rec::File& original) {
    struct stat st {};
    const unsigned mode = ::fstat(original.fd, &st) == 0 ? st.st_mode & 07777 : 0644;
    if (rec::create_file(fresh, path, mode)) {
        ::fchmod(fresh.fd, mode);  // the bits as they were, whatever the umask
        return true;
    }
    if (errno == EACCES || errno == EPERM) return false;
    rec::io_fail(rec::Failure::open, fresh, std::strerror(errno));
}

void write_records(rec::File* const out[4], const State& s) {
    rec::write_framed(*out[0], {s.TIME});
    rec::write_framed(*out[0], {rec::Item(s.PMINUS, s.count)});
    rec::write_framed(*out[1], {rec::Item(s.PZERO, s.count)});
    rec::write_framed(*out[2], {rec::Item(s.TMINUS, s.count)});
    rec::write_framed(*out[3], {rec::Item(s.TZERO, s.count)});
}

}  // namespace

void write_state(Files files, const State& state) {
    rec::File* const originals[4] = {&files.pminus, &files.pzero, &files.tminus,
                                     &files.tzero};
    for (int k = 0; k < 4; ++k) {
        rec::open_file(*originals[k], NAMES[k]);
        rec::require_writable(*originals[k]);
    }

    std::string targets[4];
    rec::File fresh[4];
    int created = 0;
    for (; created < 4; ++created) {
        targets[created] = resolved(originals[created]->path);
        if (!create_beside(fresh[created], targets[created] + ".new",
                           *originals[created]))
            break;
    }
    if (created < 4) {
        for (int k = 0; k < created; ++k) {
            rec::close_file(fresh[k]);
            ::unlink(fresh[k].path.c_str());
        }
        write_records(originals, state);
        return;
    }

    rec::File* const beside[4] = {&fresh[0], &fresh[1], &fresh[2], &fresh[3]};
    write_records(beside, state);
    for (rec::File& f : fresh) {
        rec::sync_file(f);
        rec::close_file(f);
    }
    for (int k = 0; k < 4; ++k)
        if (std::rename(fresh[k].path.c_str(), targets[k].c_str()) != 0)
            rec::io_fail(rec::Failure::write, *originals[k],
                         "cannot replace it by " + fresh[k].full_path + ": " +
                             std::strerror(errno));
}

}  // namespace restart

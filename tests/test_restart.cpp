// The rewrite of the restart state: the exact records, the new state put
// beside the old one and renamed over it, symbolic links kept, the
// rewrite in place where the directory admits no new file, and files that
// may not be written.
#include "restart.hpp"
#include "test_records_support.hpp"

#include <sys/stat.h>

#include <map>
#include <vector>

namespace {

using namespace records_test;
using RestartState = InTempDir;

const char* const NAMES[] = {"pminus.bin", "pzero.bin", "tminus.bin", "tzero.bin"};

// A small final state: three values a field, each field its own numbers.
struct Fields {
    std::vector<double> pminus{1.5, -2.0, 3.25}, pzero{4.0, 5.5, -6.0},
        tminus{7.0, -8.5, 9.0}, tzero{-10.0, 11.0, 0.125};
};

// What the files must hold afterwards: the time and P(n-1) in pminus.bin,
// one field in each of the others.
std::map<std::string, std::string> expected_files(double time, const Fields& f) {
    const auto record = [](const std::vector<double>& v) {
        std::string data;
        for (double x : v) data += double_bytes(x);
        return count_bytes(int(data.size())) + data + count_bytes(int(data.size()));
    };
    return {{"pminus.bin", count_bytes(8) + double_bytes(time) + count_bytes(8) +
                               record(f.pminus)},
            {"pzero.bin", record(f.pzero)},
            {"tminus.bin", record(f.tminus)},
            {"tzero.bin", record(f.tzero)}};
}

void write_state(double time, const Fields& f) {
    rec::File pm, pz, tm, tz;
    restart::write_state({pm, pz, tm, tz}, {time, f.pminus.data(), f.pzero.data(),
                                            f.tminus.data(), f.tzero.data(), 3});
    for (rec::File* file : {&pm, &pz, &tm, &tz}) rec::close_file(*file);
}

// Old restart files, longer than the new ones.
void write_old_state() {
    for (const char* name : NAMES) write_text(name, std::string(200, 'o'));
}

ino_t inode(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_ino;
}

// Refuses writing to a file, or new files in a directory: for root, which
// writes through permissions, by marking it immutable.
bool lock(const fs::path& p) {
    if (::geteuid() == 0)
        return std::system(("chattr +i '" + p.string() + "' 2>/dev/null").c_str()) == 0;
    fs::permissions(p, fs::perms::owner_write | fs::perms::group_write |
                           fs::perms::others_write,
                    fs::perm_options::remove);
    return true;
}

void unlock(const fs::path& p) {
    if (::geteuid() == 0)
        std::system(("chattr -i '" + p.string() + "' 2>/dev/null").c_str());
    else
        fs::permissions(p, fs::perms::owner_write, fs::perm_options::add);
}

void expect_no_file_left_beside(const fs::path& dir) {
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_NE(entry.path().extension(), ".new") << entry.path();
}

TEST_F(RestartState, NewStateReplacesTheOldFilesWithTheirPermissions) {
    write_old_state();
    fs::permissions("tzero.bin", fs::perms::owner_read | fs::perms::owner_write |
                                     fs::perms::group_read);
    const ino_t before = inode("pzero.bin");
    const Fields f;
    write_state(12.5, f);
    for (const auto& [name, bytes] : expected_files(12.5, f))
        EXPECT_TRUE(file_text(name) == bytes) << name;
    EXPECT_NE(inode("pzero.bin"), before) << "renamed over, not rewritten";
    EXPECT_EQ(fs::status("tzero.bin").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    expect_no_file_left_beside(dir_);
}

// A restart file kept elsewhere through a symbolic link: the link stays,
// and its target holds the new state.
TEST_F(RestartState, SymbolicLinksStayLinksToTheNewState) {
    write_old_state();
    fs::create_directories("store/deeper");
    fs::rename("pzero.bin", "store/pzero.bin");
    fs::create_symlink("store/pzero.bin", "pzero.bin");
    fs::rename("tzero.bin", "store/deeper/tzero.bin");
    fs::create_symlink(dir_ / "store/deeper/tzero.bin", "tzero.bin");
    const Fields f;
    write_state(3.0, f);
    const auto expected = expected_files(3.0, f);
    EXPECT_TRUE(fs::is_symlink("pzero.bin"));
    EXPECT_EQ(fs::read_symlink("pzero.bin"), "store/pzero.bin");
    EXPECT_TRUE(fs::is_symlink("tzero.bin"));
    EXPECT_TRUE(file_text("store/pzero.bin") == expected.at("pzero.bin"));
    EXPECT_TRUE(file_text("store/deeper/tzero.bin") == expected.at("tzero.bin"));
    EXPECT_TRUE(file_text("pminus.bin") == expected.at("pminus.bin"));
    for (const fs::path& d : {dir_, dir_ / "store", dir_ / "store/deeper"})
        expect_no_file_left_beside(d);
}

// Where no file can be created beside the old ones, the files themselves
// are rewritten.
TEST_F(RestartState, DirectoryWithoutRoomForNewFilesIsRewrittenInPlace) {
    write_old_state();
    const ino_t before = inode("pminus.bin");
    if (!lock(dir_)) GTEST_SKIP() << "no immutable directories on this file system";
    const Fields f;
    write_state(0.5, f);
    unlock(dir_);
    for (const auto& [name, bytes] : expected_files(0.5, f))
        EXPECT_TRUE(file_text(name) == bytes) << name;
    EXPECT_EQ(inode("pminus.bin"), before);
    expect_no_file_left_beside(dir_);
}

// A restart file that may not be written ends the process with the
// system's reason before any file has changed.
TEST_F(RestartState, FileThatMayNotBeWrittenChangesNothing) {
    write_old_state();
    if (!lock("tminus.bin")) GTEST_SKIP() << "no immutable files on this file system";
    const char* reason = ::geteuid() == 0 ? "Operation not permitted" : "Permission denied";
    EXPECT_EXIT(write_state(1.0, Fields{}), testing::ExitedWithCode(write_status),
                failure_line(write_status, full("tminus.bin")) + ": " + reason);
    unlock("tminus.bin");
    for (const char* name : NAMES)
        EXPECT_EQ(file_text(name), std::string(200, 'o')) << name;
    expect_no_file_left_beside(dir_);
}

}  // namespace

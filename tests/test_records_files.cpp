// Files and streams: opening without truncation, the truncation by the
// first record, read-only fallback, failures, framed records.
#include "test_records_support.hpp"

#include <fcntl.h>
#include <grp.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace records_test;
using FileSemantics = InTempDir;
using FramedRecords = InTempDir;

// An ordinary user is refused write access where root is not.
bool become_ordinary_user() {
    // A process that is not root is already ordinary, so there is nothing to drop.
    if (::geteuid() != 0) return true;
    // Groups and gid go first: once setuid has dropped root, the process may no longer change
    // them. 65534 serves as the unprivileged id.
    return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

// Opening a missing file creates it empty; the death test then shows that the first read from it
// ends the process with eof_status.
TEST_F(FileSemantics, MissingFileIsCreatedEmptyAndEndsAtItsFirstRead) {
    rec::File f;
    rec::open_file(f, "npelmox.inp");
    EXPECT_TRUE(fs::exists("npelmox.inp"));
    EXPECT_EQ(fs::file_size("npelmox.inp"), 0u);
    EXPECT_EQ(f.full_path, full("npelmox.inp"));
    rec::close_file(f);
    EXPECT_EXIT(
        {
            rec::File g;
            rec::open_file(g, "npelmox.inp");
            double v;
            rec::read_free(g, {v});
            std::exit(0);
        },
        testing::ExitedWithCode(eof_status), failure_line(eof_status, full("npelmox.inp")));
}

// Opening alone leaves the old contents in place; the first write of an opening truncates the
// file.
TEST_F(FileSemantics, FirstRecordReplacesTheOldContents) {
    write_text("esymmn.dat", "an old line that is longer than the new ones\nsecond\n");
    rec::File f;
    rec::open_file(f, "esymmn.dat");
    rec::close_file(f);
    EXPECT_EQ(file_text("esymmn.dat"),
              "an old line that is longer than the new ones\nsecond\n");

    rec::open_file(f, "esymmn.dat");
    rec::write_free(f, {"one"});
    EXPECT_EQ(file_text("esymmn.dat"), " one\n");  // in the file before the close
    rec::write_free(f, {"two"});
    rec::close_file(f);
    EXPECT_EQ(file_text("esymmn.dat"), " one\n two\n");

    // a new opening starts again at the beginning
    rec::open_file(f, "esymmn.dat");
    rec::write_free(f, {"three"});
    rec::close_file(f);
    EXPECT_EQ(file_text("esymmn.dat"), " three\n");
}

TEST_F(FileSemantics, AppendingOpeningAddsBehindTheOldContents) {
    write_text("log.txt", "old\n");
    for (int k = 0; k < 2; ++k) {
        rec::File f;
        // The third argument asks for appending, so each opening writes behind what is already
        // there.
        rec::open_file(f, "log.txt", true);
        rec::write_free(f, {"x"});
        rec::close_file(f);
    }
    EXPECT_EQ(file_text("log.txt"), "old\n x\n x\n");
}

// Closing or syncing a File never opened, or closing one twice, must not fail, and fd is -1
// afterwards.
TEST_F(FileSemantics, ClosingAFileThatIsNotOpenDoesNothing) {
    rec::File never;
    rec::close_file(never);
    rec::sync_file(never);
    rec::File f;
    rec::open_file(f, "a.txt");
    rec::write_free(f, {1});
    rec::sync_file(f);
    rec::close_file(f);
    rec::close_file(f);
    EXPECT_EQ(f.fd, -1);
    // A free-format integer is right-justified in 12 characters and ends with a newline.
    EXPECT_EQ(file_text("a.txt"), std::string(11, ' ') + "1\n");
}

TEST_F(FileSemantics, FullPathIsAbsoluteAndNormal) {
    fs::create_directory("sub");
    rec::File f;
    rec::open_file(f, "sub/../b.txt");
    EXPECT_EQ(f.full_path, full("b.txt"));
    // Climbs out of the scratch directory and back in by its own name; full_path must still come
    // out normal.
    rec::open_file(f, "../" + dir_.filename().string() + "/sub/c.txt");
    EXPECT_EQ(f.full_path, full("sub/c.txt"));
    rec::close_file(f);
}

TEST_F(FileSemantics, WriteProtectedFileOpensForReadingOnly) {
    write_text("ro.txt", "7\n");
    fs::permissions("ro.txt", fs::perms::owner_read | fs::perms::group_read |
                                  fs::perms::others_read);
    // The directory is not writable for anyone but the owner, so an ordinary user can neither
    // write the file nor create new ones.
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
    // The opening falls back to read-only and sets write_refused, and reading still works. Exit 99
    // means privileges could not be dropped, which fails the test.
    EXPECT_EXIT(
        {
            if (!become_ordinary_user()) std::exit(99);
            rec::File f;
            rec::open_file(f, "ro.txt");
            int v = 0;
            rec::read_free(f, {v});
            std::exit(f.write_refused != 0 && v == 7 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // A write to the read-only opening ends the process with write_status and the system's reason.
    EXPECT_EXIT(
        {
            if (!become_ordinary_user()) std::exit(99);
            rec::File f;
            rec::open_file(f, "ro.txt");
            rec::write_free(f, {"x"});
            std::exit(0);
        },
        testing::ExitedWithCode(write_status),
        failure_line(write_status, full("ro.txt")) + ": Permission denied");
    EXPECT_EQ(file_text("ro.txt"), "7\n");
    // A file that cannot be created is refused for the permission, not
    // for its absence when the opening is retried for reading.
    EXPECT_EXIT(
        {
            if (!become_ordinary_user()) std::exit(99);
            rec::File f;
            rec::open_file(f, "new.txt");
            std::exit(0);
        },
        testing::ExitedWithCode(open_status),
        failure_line(open_status, full("new.txt")) + ": Permission denied");
    EXPECT_FALSE(fs::exists("new.txt"));
}

// The NormalRun directory does not exist under the scratch directory, so the opening fails; a
// write after close_file fails as well.
TEST_F(FileSemantics, OpenAndWriteFailuresEndTheProcess) {
    EXPECT_EXIT(
        {
            rec::File f;
            rec::open_file(f, "../" + dir_.filename().string() + "/NormalRun/wudra.txt");
            std::exit(0);
        },
        testing::ExitedWithCode(open_status),
        failure_line(open_status, full("NormalRun/wudra.txt")));
    EXPECT_EXIT(
        {
            rec::File f;
            rec::open_file(f, "closed.txt");
            rec::close_file(f);
            rec::write_free(f, {1.0});
            std::exit(0);
        },
        testing::ExitedWithCode(write_status), failure_line(write_status, full("closed.txt")));
}

TEST_F(FileSemantics, StreamRecordsGoStraightToTheStream) {
    // Flushing first keeps earlier buffered output out of the redirected file, and saved restores
    // the real stdout afterwards.
    std::fflush(stdout);
    const int saved = ::dup(1);
    const int fd = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ::dup2(fd, 1);
    ::close(fd);
    rec::write_free(rec::standard_output(), {"a", "b"});
    // event_line output: a right-justified text, two E-format reals and a right-justified integer.
    rec::write_fixed(rec::standard_output(), rec::event_line, {"north", 1.0, -2.5e-7, 1234});
    rec::close_file(rec::standard_output());  // the streams are never closed
    // A write after closing still reaches the stream, which shows the close did nothing to it.
    rec::write_free(rec::standard_output(), {4});
    ::dup2(saved, 1);
    ::close(saved);
    EXPECT_EQ(file_text("stdout.txt"),
              " ab\n     north 0.100E+01-0.250E-06    1234\n" + std::string(11, ' ') + "4\n");
}

// A 4-byte little-endian count at byte offset `at`.
std::int32_t count_at(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    // Builds the value from the highest byte (at + 3) down to the lowest, which reads a
    // little-endian count on any host.
    for (int b = 3; b >= 0; --b) v = (v << 8) | static_cast<unsigned char>(bytes[at + b]);
    return static_cast<std::int32_t>(v);
}

TEST_F(FramedRecords, RestartFileLayout) {
    std::vector<double> field(40400);
    for (std::size_t k = 0; k < field.size(); ++k) field[k] = 0.5 * double(k) - 3.25;
    rec::File f;
    rec::open_file(f, "pminus.bin");
    rec::write_framed(f, {12.0});
    rec::write_framed(f, {rec::Item(field.data(), field.size())});
    rec::close_file(f);

    const std::string bytes = file_text("pminus.bin");
    // 323224 = (4 + 8 + 4) + (4 + 40400 * 8 + 4): a leading and a trailing length count around
    // each record.
    ASSERT_EQ(bytes.size(), 323224u);
    EXPECT_EQ(count_at(bytes, 0), 8);
    EXPECT_EQ(bytes.substr(4, 8), double_bytes(12.0));
    EXPECT_EQ(count_at(bytes, 12), 8);
    EXPECT_EQ(count_at(bytes, 16), 323200);
    std::string data;
    for (double v : field) data += double_bytes(v);
    // EXPECT_TRUE on == avoids printing two 323200-byte strings when the comparison fails.
    EXPECT_TRUE(bytes.substr(20, 323200) == data);
    EXPECT_EQ(count_at(bytes, 20 + 323200), 323200);

    std::vector<double> back(40400);
    double time = 0.0;
    rec::open_file(f, "pminus.bin");
    rec::read_framed(f, {time});
    rec::read_framed(f, {rec::Target(back.data(), back.size())});
    rec::close_file(f);
    EXPECT_EQ(time, 12.0);
    EXPECT_EQ(back, field);
}

// The first record holds 16 bytes, but only one double is asked for; the remaining 8 are skipped,
// so the next read gets 3.0.
TEST_F(FramedRecords, LongerRecordIsReadInPartAndPassed) {
    write_text("r.bin", count_bytes(16) + double_bytes(1.0) + double_bytes(2.0) +
                              count_bytes(16) + count_bytes(8) + double_bytes(3.0) +
                              count_bytes(8));
    rec::File f;
    rec::open_file(f, "r.bin");
    double a = 0.0, b = 0.0;
    rec::read_framed(f, {a});
    rec::read_framed(f, {b});
    EXPECT_EQ(a, 1.0);
    EXPECT_EQ(b, 3.0);
    rec::close_file(f);
}

TEST_F(FramedRecords, ShortMissingOrDamagedRecordsEndTheProcess) {
    // Each case pairs file bytes with the status read_framed must end with when asked for two
    // doubles: a record that is too short, an empty file, a record cut off early, and leading and
    // trailing counts that disagree.
    const std::vector<std::pair<std::string, int>> cases = {
        {count_bytes(8) + double_bytes(1.0) + count_bytes(8), read_status},  // too short
        {"", eof_status},                                                   // no record
        {count_bytes(16) + double_bytes(1.0), eof_status},                  // cut short
        {count_bytes(16) + double_bytes(1.0) + double_bytes(2.0) + count_bytes(17),
         read_status},  // counts differ
    };
    for (const auto& c : cases) {
        write_text("r.bin", c.first);
        EXPECT_EXIT(
            {
                rec::File f;
                rec::open_file(f, "r.bin");
                double v[2];
                rec::read_framed(f, {rec::Target(v, 2)});
                std::exit(0);
            },
            testing::ExitedWithCode(c.second), failure_line(c.second, full("r.bin")))
            << c.first.size() << " bytes";
    }
}

}  // namespace

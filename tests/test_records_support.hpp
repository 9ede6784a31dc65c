// Fixture and helpers of the record layer tests: a fresh working directory
// per test, whole-file contents, and matchers for the failure exit.
#pragma once

#include "records.hpp"
#include "test_files.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace records_test {

namespace fs = std::filesystem;

// Runs every test in a fresh directory under the system's temporary
// directory, so the files can be named by relative paths as the program
// names them.
class InTempDir : public testing::Test {
protected:
    void SetUp() override {
        old_cwd_ = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "records-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(old_cwd_);
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }

    // Absolute path of a file of the test directory, as failure lines name it.
    std::string full(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;

private:
    fs::path old_cwd_;
};

// A pattern that matches the text character for character.
inline std::string literal(const std::string& text) {
    std::string re;
    for (char c : text) {
        if (std::string(".^$|()[]{}*+?\\").find(c) != std::string::npos) re += '\\';
        re += c;
    }
    return re;
}

// The failure line names the file by its full path.
inline std::string mentions(const std::string& what, const std::string& path) {
    return what + " " + literal(path);
}

// Exit statuses of the failure kinds, as records.hpp documents them.
constexpr int open_status = 2, read_status = 3, eof_status = 4, write_status = 5;

// The failure line for an exit status: its words and the file's full path.
inline std::string failure_line(int status, const std::string& path) {
    const char* words = status == open_status    ? "cannot open"
                        : status == read_status  ? "read failure in"
                        : status == eof_status   ? "end of file reading"
                        : status == write_status ? "write failure in"
                                                 : "close failure in";
    return mentions(words, path);
}

// Flush-to-zero and denormals-are-zero on, as the simulation runs, for the
// life of the object.
class DenormalsAreZero {
public:
    DenormalsAreZero() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040); }
    ~DenormalsAreZero() { _mm_setcsr(saved_); }
    DenormalsAreZero(const DenormalsAreZero&) = delete;
    DenormalsAreZero& operator=(const DenormalsAreZero&) = delete;

private:
    unsigned saved_;
};

// Bytes of a framed record: the 4-byte little-endian count, and doubles.
inline std::string count_bytes(std::int32_t n) {
    std::string s;
    for (int b = 0; b < 4; ++b)
        s += static_cast<char>((static_cast<std::uint32_t>(n) >> (8 * b)) & 0xff);
    return s;
}

inline std::string double_bytes(double v) {
    std::string s(8, '\0');
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int b = 0; b < 8; ++b) s[b] = static_cast<char>((bits >> (8 * b)) & 0xff);
    return s;
}

}  // namespace records_test

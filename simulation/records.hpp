// The record layer: free-form, fixed-format and framed records on files and
// on the two standard streams. No operation returns an error: every failure
// ends the process through io_fail with one line on standard error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace rec {

// An open file, or one of the two standard streams.
struct File {
    std::string path;       // as the program names it
    std::string full_path;  // absolute, for failure messages
    int fd = -1;
    bool is_stream = false;       // standard output or standard error
    int write_refused = 0;        // errno of a refused read-write opening:
                                  // the file is open for reading only
    bool truncate_pending = true; // the first record written truncates
    std::int64_t position = 0;    // byte offset of the next read or write
    std::int64_t line = 0;        // text files: lines read so far
    // read-ahead: buffer[buffer_pos] is the byte at `position`
    std::string buffer;
    std::size_t buffer_pos = 0;
    bool at_eof = false;
};

File& standard_output();
File& standard_error();

enum class Failure { open, read, end_of_file, write, close };

// One line naming the failure and the file on standard error, then exit
// at once, without finalising message passing. Never returns. The line is
// "pelmox: <what> <full path>[: <reason>]" with <what> one of "cannot open",
// "read failure in", "end of file reading", "write failure in",
// "close failure in"; the exit status is
//   open 2, read 3, end_of_file 4, write 5, close 6.
// The reason is the system's own where the system refused, and names the
// line and the text where a text could not be read.
[[noreturn]] void io_fail(Failure kind, const File& file,
                          std::string_view reason = {});

// Open for reading and writing at the beginning; create a missing file
// empty; fall back to read-only when writing is refused. With append the
// position is the end of the file and nothing is ever truncated.
void open_file(File& file, const std::string& path, bool append = false);
// A write failure, with the system's reason, when the file could only be
// opened for reading.
void require_writable(const File& file);
// Create an empty file for writing (an existing one is emptied) with the
// given permission bits. Unlike every other operation it reports a
// refusal instead of ending the process: false, with errno set, for a
// caller that has another way to go.
bool create_file(File& file, const std::string& path, unsigned mode);
// Write out what is pending and release the file; a file that is not open
// is left alone.
void close_file(File& file);
// Force the file's contents to stable storage.
void sync_file(File& file);

// An item of an output record.
struct Item {
    enum Kind { text, integer, real, array } kind;
    std::string_view s;
    std::int64_t i = 0;
    double d = 0.0;
    const double* a = nullptr;
    std::size_t n = 0;

    Item(const char* t) : kind(text), s(t) {}
    Item(std::string_view t) : kind(text), s(t) {}
    Item(const std::string& t) : kind(text), s(t) {}
    Item(int v) : kind(integer), i(v) {}
    Item(std::int64_t v) : kind(integer), i(v) {}
    Item(double v) : kind(real), d(v) {}
    Item(const double* p, std::size_t count) : kind(array), a(p), n(count) {}
};

// A target of an input record.
struct Target {
    enum Kind { integer, real, array } kind;
    int* i = nullptr;
    double* d = nullptr;
    std::size_t n = 1;

    Target(int& v) : kind(integer), i(&v) {}
    Target(double& v) : kind(real), d(&v) {}
    Target(double* p, std::size_t count) : kind(array), d(p), n(count) {}
};

// Free-form records: lines of at most 80 columns, numbers in 12 (integer)
// or 24 (double) columns, texts as they are.
void write_free(File& out, std::initializer_list<Item> items);
void read_free(File& in, std::initializer_list<Target> targets);

// Fixed-format fields and the program's record layouts.
struct Field {
    enum Kind { exponent, text, integer, blank } kind;
    int width = 0;      // 0 for a text field that takes the text's length
    int digits = 0;     // exponent fields
    char letter = 'E';  // exponent fields: 'D' or 'E'
};

struct Layout {
    const Field* fields;
    std::size_t count;
};

extern const Layout boundary_matrix_line;     // 4 x exponent 20.13 (input)
extern const Layout section_energy_record;    // 3 x D 20.13, blank, text
extern const Layout event_line;               // text 10, 2 x E 10.3, int 8
extern const Layout section_record;           // 3 x E 21.13

// One line from the items, one per non-blank field, in layout order.
// An item that does not suit its field, or a wrong number of items, is a
// programming error (std::invalid_argument), as is a text or integer item
// in a framed record.
void write_fixed(File& out, const Layout& layout,
                 std::initializer_list<Item> items);
// n values from as many lines as needed (boundary matrix lines only).
void read_fixed(File& in, const Layout& layout, double* values,
                std::size_t n);

// Framed records: 4-byte little-endian byte count, data, count again.
void write_framed(File& out, std::initializer_list<Item> items);
void read_framed(File& in, std::initializer_list<Target> targets);

// Texts of single numbers, as the records above write them.
std::string free_double(double v);         // 24 columns
std::string free_integer(std::int64_t v);  // 12 columns
std::string exponent_field(double v, int width, int digits, char letter);
std::string integer_field(std::int64_t v, int width);

}  // namespace rec

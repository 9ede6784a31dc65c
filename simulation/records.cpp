// Files and streams of the record layer: opening and closing, the byte
// transfers under every record, the failure exit, and framed records.
#include "records.hpp"
#include "records_io.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <stdexcept>

// Gives the program its file handles: each File keeps its own descriptor, a byte position and a
// read-ahead buffer, and file reads and writes go through pread and pwrite at that position, not
// the descriptor's offset. Every failure goes through io_fail, which writes one line to descriptor
// 2 and ends the process with a status set by the kind of failure; create_file is the only call
// that reports failure by returning. A framed record is a 32-bit byte count, the doubles, then the
// same count again. Writing drops the read-ahead, and opening a handle first closes what it held.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "framed records hold the host's bytes, which must be "
              "little-endian");

namespace rec {
namespace {

// Read-ahead chunk of 256 KiB; take reads a remainder of at least this size straight into its
// destination instead of through the buffer.
constexpr std::size_t read_chunk = std::size_t{1} << 18;

// Wraps descriptor 1 or 2: close_file and sync_file skip it, require_readable refuses it, and put
// writes to it with plain write, so its position is never used.
File make_stream(int fd, const char* name) {
    File f;
    f.path = name;
    f.full_path = name;
    f.fd = fd;
    f.is_stream = true;
    f.truncate_pending = false;
    return f;
}

// When the absolute form cannot be built, the path is kept as given; io_fail names the file by
// this form.
std::string absolute_path(const std::string& path) {
    std::error_code ec;
    const auto p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

// The handle, its previous file released, for a file about to be opened.
void take_over(File& file, const std::string& path) {
    close_file(file);
    file = File{};
    file.path = path;
    file.full_path = absolute_path(path);
}

const char* what_failed(Failure kind) {
    switch (kind) {
    case Failure::open: return "cannot open";
    case Failure::read: return "read failure in";
    case Failure::end_of_file: return "end of file reading";
    case Failure::write: return "write failure in";
    case Failure::close: return "close failure in";
    }
    return "failure in";
}

// Each kind has its own status, 2 to 6, so a script can tell an open failure from a short record;
// 1 is left for a value outside the enumeration.
int exit_status(Failure kind) {
    switch (kind) {
    case Failure::open: return 2;
    case Failure::read: return 3;
    case Failure::end_of_file: return 4;
    case Failure::write: return 5;
    case Failure::close: return 6;
    }
    return 1;
}

// write(2) until everything is out; 0 or the errno of the failure.
int write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A zero-byte write for a nonzero request would otherwise loop forever, so it is reported
        // as EIO.
        if (n == 0) return EIO;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

std::string system_reason() { return std::strerror(errno); }

// O_CLOEXEC is added to every open so the descriptor is not inherited by an exec'd program; EINTR
// only retries.
int open_retrying(const std::string& path, int flags, unsigned mode) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

void require_readable(const File& f) {
    if (f.is_stream) io_fail(Failure::read, f, "a stream cannot be read");
    if (f.fd < 0) io_fail(Failure::read, f, "the file is not open");
}

// Keeps the invariant that buffer[buffer_pos] is the file byte at position, which fill relies on
// to read at position + old.
void consume(File& f, std::size_t n) {
    f.buffer_pos += n;
    f.position += static_cast<std::int64_t>(n);
}

// Read ahead: append the next chunk of the file to the buffer, after
// dropping what has been consumed. False at the end of the file.
bool fill(File& f) {
    // Once at_eof is set, fill returns false without reading until put or close_file clears it; a
    // short nonzero read does not set it.
    if (f.at_eof) return false;
    if (f.buffer_pos > 0) {
        f.buffer.erase(0, f.buffer_pos);
        f.buffer_pos = 0;
    }
    const std::size_t old = f.buffer.size();
    // The buffer is grown by a whole chunk for pread to fill and then cut back to the bytes
    // actually read.
    f.buffer.resize(old + read_chunk);
    ssize_t n;
    do {
        n = ::pread(f.fd, &f.buffer[old], read_chunk,
                    f.position + static_cast<off_t>(old));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        // The reason is taken before any further call can change errno.
        const std::string reason = system_reason();
        f.buffer.resize(old);
        io_fail(Failure::read, f, reason);
    }
    f.buffer.resize(old + static_cast<std::size_t>(n));
    if (n == 0) f.at_eof = true;
    return n > 0;
}

std::size_t buffered(const File& f) { return f.buffer.size() - f.buffer_pos; }

// Up to n bytes into dst; fewer only at the end of the file. Large blocks
// go straight from the file into their place.
std::size_t take(File& f, char* dst, std::size_t n) {
    // Example: n = 1 MiB with 100 bytes buffered copies the 100, reads the rest directly because
    // it is at least a chunk, and would send a final remainder under a chunk through fill.
    std::size_t got = std::min(n, buffered(f));
    std::memcpy(dst, f.buffer.data() + f.buffer_pos, got);
    consume(f, got);
    while (got < n && !f.at_eof) {
        if (n - got < read_chunk) {
            if (!fill(f)) break;
            const std::size_t part = std::min(n - got, buffered(f));
            std::memcpy(dst + got, f.buffer.data() + f.buffer_pos, part);
            consume(f, part);
            got += part;
            continue;
        }
        // Reached only once the buffer is fully consumed, so position is the offset of the next
        // byte and the buffer stays empty and in step after the direct read.
        const ssize_t r = ::pread(f.fd, dst + got, n - got, f.position);
        if (r < 0) {
            if (errno == EINTR) continue;
            io_fail(Failure::read, f, system_reason());
        }
        if (r == 0) f.at_eof = true;
        got += static_cast<std::size_t>(r);
        f.position += r;
    }
    return got;
}

// Moves past bytes not yet read without reading them; any surplus beyond the buffer only advances
// position, and a skip past the end is not noticed here but by the next take.
void skip(File& f, std::size_t n) {
    const std::size_t part = std::min(n, buffered(f));
    consume(f, part);
    f.position += static_cast<std::int64_t>(n - part);
}

}  // namespace

// One handle per stream, built on first use and shared by every caller.
File& standard_output() {
    static File f = make_stream(1, "standard output");
    return f;
}

File& standard_error() {
    static File f = make_stream(2, "standard error");
    return f;
}

// Produces a line such as "pelmox: cannot open <name>: <reason>" and exits with status 2; ::_exit
// runs no destructors and flushes no stdio buffers.
void io_fail(Failure kind, const File& file, std::string_view reason) {
    const std::string& name = file.full_path.empty() ? file.path
                                                     : file.full_path;
    std::string line = "pelmox: ";
    line += what_failed(kind);
    line += ' ';
    line += name.empty() ? "a file that was never opened" : name;
    if (!reason.empty()) {
        line += ": ";
        line += reason;
    }
    line += '\n';
    write_all(2, line.data(), line.size());
    ::_exit(exit_status(kind));
}

namespace io {

// Streams are written in sequence with write; files are written at position and never move the
// descriptor's offset.
void put(File& f, std::string_view bytes) {
    if (f.is_stream) {
        if (const int err = write_all(f.fd, bytes.data(), bytes.size()))
            io_fail(Failure::write, f, std::strerror(err));
        return;
    }
    if (f.fd < 0) io_fail(Failure::write, f, "the file is not open");
    require_writable(f);
    // What was read ahead may be about to change.
    f.buffer.clear();
    f.buffer_pos = 0;
    f.at_eof = false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(f.fd, bytes.data() + done, bytes.size() - done,
                                   f.position + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            io_fail(Failure::write, f, system_reason());
        }
        if (n == 0) io_fail(Failure::write, f, "nothing could be written");
        done += static_cast<std::size_t>(n);
    }
    f.position += static_cast<std::int64_t>(done);
    // When truncate_pending is set, the first write cuts the file at the end of what it wrote, so
    // a file rewritten from its start loses its old tail; an append open clears the flag.
    if (f.truncate_pending) {
        if (::ftruncate(f.fd, f.position) != 0)
            io_fail(Failure::write, f, system_reason());
        f.truncate_pending = false;
    }
}

bool next_line(File& f, std::string_view& line) {
    require_readable(f);
    // Bytes already searched stay searched: fill keeps unconsumed bytes at the same offset from
    // buffer_pos, so scanning resumes at scanned.
    std::size_t scanned = 0;
    for (;;) {
        const char* base = f.buffer.data() + f.buffer_pos;
        const std::size_t avail = buffered(f);
        const void* nl = std::memchr(base + scanned, '\n', avail - scanned);
        if (nl != nullptr) {
            const std::size_t len = static_cast<const char*>(nl) - base;
            // The view excludes the line feed and points into the buffer, so it is valid only
            // until the next read on f.
            line = std::string_view(base, len);
            consume(f, len + 1);
            ++f.line;
            return true;
        }
        scanned = avail;
        if (!fill(f)) {
            // A last line without a line feed still counts.
            if (avail == 0) return false;
            line = std::string_view(f.buffer.data() + f.buffer_pos, avail);
            consume(f, avail);
            ++f.line;
            return true;
        }
    }
}

}  // namespace io

// Opens read-write, creating the file if missing; if writing is refused, the file is opened
// read-only and the refusal is saved so reads work and the first put fails with that reason.
void open_file(File& file, const std::string& path, bool append) {
    take_over(file, path);
    int fd = open_retrying(path, O_RDWR | O_CREAT, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        const int refused = errno;
        fd = open_retrying(path, O_RDONLY, 0);
        // When reading fails too, the refusal to write says what is wrong
        // (a file that could not be created does not exist to be read).
        if (fd < 0) errno = refused;
        else file.write_refused = refused;
    }
    if (fd < 0) io_fail(Failure::open, file, system_reason());
    file.fd = fd;
    if (append) {
        const off_t end = ::lseek(fd, 0, SEEK_END);
        if (end < 0) io_fail(Failure::open, file, system_reason());
        file.position = end;
        file.truncate_pending = false;
    }
}

void require_writable(const File& file) {
    if (file.write_refused != 0)
        io_fail(Failure::write, file, std::strerror(file.write_refused));
}

// Empties or creates the file for writing only and returns false on failure instead of exiting.
bool create_file(File& file, const std::string& path, unsigned mode) {
    take_over(file, path);
    file.fd = open_retrying(path, O_WRONLY | O_CREAT | O_TRUNC, mode);
    return file.fd >= 0;
}

// Streams and handles already closed are left alone, so a second call does nothing; the fields are
// reset before close so the handle is ready to reopen.
void close_file(File& file) {
    if (file.fd < 0 || file.is_stream) return;
    const int fd = file.fd;
    file.fd = -1;
    file.write_refused = 0;
    file.truncate_pending = true;
    file.position = 0;
    file.line = 0;
    file.buffer.clear();
    file.buffer_pos = 0;
    file.at_eof = false;
    // Linux releases the descriptor even when close reports EINTR.
    if (::close(fd) != 0 && errno != EINTR)
        io_fail(Failure::close, file, system_reason());
}

void sync_file(File& file) {
    if (file.fd < 0 || file.is_stream) return;
    if (::fsync(file.fd) != 0) io_fail(Failure::write, file, system_reason());
}

// Example: a real and a 10-element array give a count of 88 and a 96-byte record, written with a
// single put; integer items throw rather than exit.
void write_framed(File& out, std::initializer_list<Item> items) {
    std::size_t bytes = 0;
    for (const Item& item : items) {
        if (item.kind == Item::real) bytes += sizeof(double);
        else if (item.kind == Item::array) bytes += item.n * sizeof(double);
        else throw std::invalid_argument("framed records hold doubles only");
    }
    if (bytes > static_cast<std::size_t>(INT32_MAX))
        io_fail(Failure::write, out, "record too long for its byte count");
    const std::int32_t count = static_cast<std::int32_t>(bytes);
    std::string record(bytes + 2 * sizeof count, '\0');
    char* p = record.data();
    std::memcpy(p, &count, sizeof count);
    p += sizeof count;
    for (const Item& item : items) {
        const double* src = item.kind == Item::real ? &item.d : item.a;
        const std::size_t n = item.kind == Item::real ? 1 : item.n;
        // Zero-length arrays are allowed, and their pointer is not passed to memcpy.
        if (n > 0) std::memcpy(p, src, n * sizeof(double));
        p += n * sizeof(double);
    }
    std::memcpy(p, &count, sizeof count);
    io::put(out, record);
}

void read_framed(File& in, std::initializer_list<Target> targets) {
    require_readable(in);
    std::int32_t count = 0;
    const std::size_t head = take(in, reinterpret_cast<char*>(&count), sizeof count);
    // No byte at all is a plain end of file, reported without a reason; a partial count is a
    // cut-short record.
    if (head == 0) io_fail(Failure::end_of_file, in, {});
    if (head < sizeof count) io_fail(Failure::end_of_file, in, "record cut short");
    if (count < 0) io_fail(Failure::read, in, "negative record length");
    std::size_t need = 0;
    for (const Target& t : targets) {
        if (t.kind == Target::integer)
            throw std::invalid_argument("framed records hold doubles only");
        need += (t.kind == Target::real ? 1 : t.n) * sizeof(double);
    }
    const std::size_t size = static_cast<std::size_t>(count);
    if (size < need)
        io_fail(Failure::read, in,
                 "record of " + std::to_string(size) + " bytes, " +
                     std::to_string(need) + " needed");
    for (const Target& t : targets) {
        const std::size_t n = (t.kind == Target::real ? 1 : t.n) * sizeof(double);
        if (take(in, reinterpret_cast<char*>(t.d), n) < n)
            io_fail(Failure::end_of_file, in, "record cut short");
    }
    // A record longer than the targets is accepted: with a count of 88 and targets needing 80, the
    // last 8 bytes are skipped before the closing count is checked against the first.
    skip(in, size - need);
    std::int32_t tail = 0;
    if (take(in, reinterpret_cast<char*>(&tail), sizeof tail) < sizeof tail)
        io_fail(Failure::end_of_file, in, "record cut short");
    if (tail != count)
        io_fail(Failure::read, in, "the record's two byte counts differ");
}

}  // namespace rec

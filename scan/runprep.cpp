// runprep: prepares the run parameter file of one point of an alpha scan.
//
// Reads ./data.inp (NPOINTS; PMIN PMAX; NTIME; IPOINT) and writes
// ./npelmox.inp: the alpha amplitude of scan point IPOINT, the shear
// amplitude -1000.0 and NTIME, one value a line. The tool stands on its
// own: it shares no code with the simulation and uses only the standard
// library. Any failure ends it with one line on standard error and exit
// status 1, in the simulation's words for the same failure; a successful
// run prints nothing.

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

const char* const scan_path = "./data.inp";
const char* const run_path = "./npelmox.inp";

[[noreturn]] void fail(const std::string& line) {
    std::fprintf(stderr, "runprep: %s\n", line.c_str());
    std::exit(1);
}

// A path as failure lines name it: absolute, without . and .. steps.
std::string full(const char* path) {
    std::error_code ec;
    const auto p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

// "<what> <full path>: <reason>", as "cannot open", "read failure in".
[[noreturn]] void fail(const char* what, const char* path, const std::string& reason) {
    fail(std::string(what) + " " + full(path) + (reason.empty() ? "" : ": " + reason));
}

std::string system_reason() { return std::strerror(errno); }

// Open for reading and writing, creating a missing file empty and never
// truncating. The scan input file is only read, so one that may not be
// written is opened read-only.
int open_existing(const char* path, bool read_only_will_do) {
    int fd = ::open(path, O_RDWR | O_CREAT, 0666);
    if (fd < 0 && read_only_will_do && (errno == EACCES || errno == EROFS)) {
        const int refused = errno;
        fd = ::open(path, O_RDONLY);
        if (fd < 0) errno = refused;  // what kept the file from being created
    }
    if (fd < 0) fail("cannot open", path, system_reason());
    return fd;
}

std::string read_all(int fd, const char* path) {
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail("read failure in", path, system_reason());
        if (got == 0) return text;
        text.append(chunk, static_cast<std::size_t>(got));
    }
}

// A text as a failure line shows it: control characters escaped.
std::string shown(const std::string& text) {
    std::string s;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r') s += "\\r";
        else if (c == '\t') s += "\\t";
        else if (u < 0x20 || u == 0x7f) {
            char hex[3] = "00";
            std::to_chars(hex + (u < 0x10 ? 1 : 0), hex + 2, u, 16);
            s += "\\x";
            s += hex;
        } else {
            s += c;
        }
    }
    return s;
}

// List-directed reading of a text held in memory: every read starts on a
// new line, values are separated by blanks, commas or line ends, and the
// rest of the line that completes a read is passed over.
class FreeReader {
public:
    FreeReader(std::string text, const char* path)
        : text_(std::move(text)), path_(path) {}

    // Start a read statement: skip what is left of the previous line.
    void next_statement() {
        if (started_) {
            const std::size_t eol = text_.find('\n', pos_);
            pos_ = eol == std::string::npos ? text_.size() : eol + 1;
            if (eol != std::string::npos) ++line_;
        }
        started_ = true;
    }

    std::int32_t integer() {
        const std::string v = token();
        std::size_t start = (v[0] == '+' || v[0] == '-') ? 1 : 0;
        std::int64_t value = 0;
        bool digits = start < v.size(), in_range = true;
        for (std::size_t k = start; digits && k < v.size(); ++k) {
            digits = v[k] >= '0' && v[k] <= '9';
            if (digits && in_range) value = value * 10 + (v[k] - '0');
            in_range = in_range && value <= INT64_C(2147483648);
        }
        if (v[0] == '-') value = -value;
        if (!digits) unreadable(v, "an integer", "");
        if (!in_range || value > INT32_MAX || value < INT32_MIN)
            unreadable(v, "an integer", "beyond the range of 32-bit integers");
        return static_cast<std::int32_t>(value);
    }

    // The nearest double: a number too small for one reads as zero or a
    // subnormal; one too large is refused.
    double real() {
        std::string v = token();
        if (!is_decimal_number(v)) unreadable(v, "a number", "");
        std::string text = v;
        for (char& c : text)
            if (c == 'D' || c == 'd') c = 'e';
        const char* first = text.data() + (text[0] == '+' ? 1 : 0);
        const char* last = text.data() + text.size();
        double value = 0.0;
        const auto res = std::from_chars(first, last, value);
        if (res.ec == std::errc::result_out_of_range) {
            value = std::strtod(text.c_str(), nullptr);
            if (std::isinf(value))
                unreadable(v, "a number", "beyond the range of double precision");
        } else if (res.ec != std::errc() || res.ptr != last) {
            unreadable(v, "a number", "");
        }
        return value;
    }

private:
    static bool is_blank(char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == ',';
    }

    static bool is_digit(char c) { return c >= '0' && c <= '9'; }

    // [sign] digits [. digits] [exponent letter [sign] digits], at least one
    // digit in the mantissa.
    static bool is_decimal_number(const std::string& v) {
        std::size_t k = 0, digits = 0;
        if (k < v.size() && (v[k] == '+' || v[k] == '-')) ++k;
        for (; k < v.size() && is_digit(v[k]); ++k) ++digits;
        if (k < v.size() && v[k] == '.')
            for (++k; k < v.size() && is_digit(v[k]); ++k) ++digits;
        if (digits == 0) return false;
        if (k == v.size()) return true;
        if (std::strchr("EeDd", v[k]) == nullptr) return false;
        ++k;
        if (k < v.size() && (v[k] == '+' || v[k] == '-')) ++k;
        const std::size_t first = k;
        while (k < v.size() && is_digit(v[k])) ++k;
        return k > first && k == v.size();
    }

    // The next value's text; line ends count as separators.
    std::string token() {
        for (;;) {
            while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
            if (pos_ == text_.size()) fail("end of file reading", path_, "");
            if (text_[pos_] != '\n') break;
            ++pos_;
            ++line_;
        }
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !is_blank(text_[pos_]) && text_[pos_] != '\n') ++pos_;
        return text_.substr(start, pos_ - start);
    }

    [[noreturn]] void unreadable(const std::string& v, const char* as, const char* why) {
        fail("read failure in", path_,
             "line " + std::to_string(line_) + ": cannot read \"" + shown(v) + "\" as " + as +
                 (*why ? std::string(": ") + why : ""));
    }

    std::string text_;
    const char* path_;
    std::size_t pos_ = 0;
    long line_ = 1;
    bool started_ = false;
};

// Shortest text that reads back as the same double; a point is added to
// whole numbers so that the value reads as a real number at a glance.
std::string real_text(double v) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, res.ptr);
    if (s.find_first_of(".en") == std::string::npos) s += ".0";
    return s;
}

void write_all(int fd, const std::string& text, const char* path) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) fail("write failure in", path, system_reason());
        done += static_cast<std::size_t>(put);
    }
}

void close_file(int fd, const char* path) {
    if (::close(fd) != 0) fail("close failure in", path, system_reason());
}

}  // namespace

int main() {
    const int scan_fd = open_existing(scan_path, true);
    const int run_fd = open_existing(run_path, false);

    FreeReader in(read_all(scan_fd, scan_path), scan_path);
    in.next_statement();
    const std::int32_t npoints = in.integer();
    in.next_statement();
    const double pmin = in.real();
    const double pmax = in.real();
    in.next_statement();
    const std::int32_t ntime = in.integer();
    in.next_statement();
    const std::int32_t ipoint = in.integer();

    // The divisor passes through single precision (nearest, ties to even);
    // the index differences are formed in 64 bits so that no value of a
    // 32-bit NPOINTS or IPOINT overflows.
    double pvalue = pmin;
    if (npoints != 1) {
        const float divisor = static_cast<float>(static_cast<std::int64_t>(npoints) - 1);
        const double step = (pmax - pmin) / static_cast<double>(divisor);
        const double offset = static_cast<double>(static_cast<std::int64_t>(ipoint) - 1);
        const double product = offset * step;
        pvalue = product + pmin;
    }
    // The simulation reads finite numbers only.
    if (!std::isfinite(pvalue))
        fail("scan point " + std::to_string(ipoint) + " has no finite alpha amplitude (" +
             real_text(pvalue) + "); " + full(run_path) + " is left as it was");

    const std::string text =
        real_text(pvalue) + "\n" + real_text(-1000.0) + "\n" + std::to_string(ntime) + "\n";
    if (::lseek(run_fd, 0, SEEK_SET) < 0) fail("write failure in", run_path, system_reason());
    write_all(run_fd, text, run_path);
    if (::ftruncate(run_fd, static_cast<off_t>(text.size())) != 0)
        fail("write failure in", run_path, system_reason());

    close_file(scan_fd, scan_path);
    close_file(run_fd, run_path);
    return 0;
}

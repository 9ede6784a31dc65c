// Free-form records: the number fields, the line layout of a written
// record, and the reading of values separated by blanks, commas and line
// ends. Also the decimal conversions that the fixed-format fields share.
#include "records.hpp"
#include "records_io.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace rec {

namespace io {

// to_chars in scientific format with significant - 1 decimals gives "d.ddd...e±xx". For example,
// -1234.5 with significant 3 gives "-1.23e+03", which is negative, digits "123", exponent 3.
Decimal decimal(double v, int significant) {
    char buf[64];
    // Under denormals-are-zero the conversion of a double takes a subnormal
    // for zero. Its long double copy (made by the x87 unit, which the mode
    // does not touch) is normal there, is the same number and so has the
    // same digits.
    const auto r =
        is_subnormal(v) ? std::to_chars(buf, buf + sizeof buf, static_cast<long double>(v),
                                  std::chars_format::scientific, significant - 1)
                  : std::to_chars(buf, buf + sizeof buf, v,
                                  std::chars_format::scientific, significant - 1);
    // d.ddd...e+xx, or d e+xx with one digit
    const std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
    Decimal d{false, {}, 0};
    std::size_t i = 0;
    if (s[i] == '-') {
        d.negative = true;
        ++i;
    }
    // Scientific output always has an 'e', so e is a valid index.
    const std::size_t e = s.find('e');
    for (; i < e; ++i)
        if (s[i] != '.') d.digits += s[i];
    // A leading '+' is stepped over because from_chars for integers does not accept one; a '-' is
    // kept and parsed with the digits.
    std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(),
                    d.exponent);
    return d;
}

const char* non_finite(double v) {
    return std::isnan(v) ? "NaN" : v < 0 ? "-Inf" : "Inf";
}

// The sign is taken off first, and the unsigned mantissa and exponent are rebuilt as "digits e
// exponent" text. Rounding to the nearest double is therefore left to from_chars.
Number parse_real(std::string_view s, int implied_digits, bool sign_exponent,
                  double& value) {
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto is_sign = [](char c) { return c == '+' || c == '-'; };
    std::size_t i = 0;
    const std::size_t n = s.size();
    bool negative = false;
    if (i < n && is_sign(s[i])) negative = s[i++] == '-';
    std::string text;  // unsigned mantissa and exponent, for from_chars
    std::size_t digits = 0;
    bool point = false;
    for (; i < n; ++i) {
        if (is_digit(s[i])) {
            ++digits;
        } else if (s[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
        text += s[i];
    }
    // Text with no mantissa digits is not a number, for example ".", "+" or "E5".
    if (digits == 0) return Number::not_a_number;
    long exponent = 0;
    if (i < n) {
        const char c = s[i];
        // A letter is consumed before the exponent's sign. When sign_exponent allows a bare sign,
        // i stays on that sign so that the next step reads it.
        if (c == 'e' || c == 'E' || c == 'd' || c == 'D') ++i;
        else if (!(sign_exponent && is_sign(c))) return Number::not_a_number;
        bool exponent_negative = false;
        if (i < n && is_sign(s[i])) exponent_negative = s[i++] == '-';
        const std::size_t start = i;
        for (; i < n && is_digit(s[i]); ++i)
            if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
        // The exponent needs at least one digit and must end the text, so "1.5E" and "1.5E3x" both
        // fail.
        if (i == start || i != n) return Number::not_a_number;
        if (exponent_negative) exponent = -exponent;
    }
    // The implied fraction applies even when an exponent is present. With implied_digits 3,
    // "12345" reads as 12.345.
    if (!point) exponent -= implied_digits;
    text += 'e';
    text += std::to_string(exponent);
    double v = 0.0;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, v);
    // from_chars reports both underflow and overflow as out of range. strtod then gives the
    // nearest value, zero or tiny for underflow and infinity for overflow, and only the infinity
    // is refused.
    if (r.ec == std::errc::result_out_of_range) {
        // Below the smallest subnormal the nearest double is zero; above
        // the largest double there is none.
        v = std::strtod(text.c_str(), nullptr);
        if (std::isinf(v)) return Number::out_of_range;
    } else if (r.ec != std::errc{} || r.ptr != end) {
        return Number::not_a_number;
    }
    value = negative ? -v : v;
    return Number::read;
}

// Carriage return and tab are shown as \r and \t. Other control bytes are shown as \x with two hex
// digits: the buffer starts as "00" and a byte below 0x10 is written into its second place only,
// so 0x07 becomes "\x07".
std::string unreadable(std::string_view where, std::string_view text,
                       bool integer, Number why) {
    std::string s(where);
    s += ": cannot read \"";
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
    s += integer ? "\" as an integer" : "\" as a number";
    if (why == Number::out_of_range)
        s += integer ? ": beyond the range of 32-bit integers"
                     : ": beyond the range of double precision";
    return s;
}

}  // namespace io

namespace {

constexpr std::size_t line_width = 80;

// The limit is 2147483648 for a negative number, so INT32_MIN can be read. After the limit is
// passed, the remaining characters are still checked, so "99999999999x" is not a number rather
// than out of range.
io::Number parse_integer(std::string_view s, int& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // An empty token, or a sign alone, is not a number.
    if (i == s.size()) return io::Number::not_a_number;
    long long v = 0;
    const long long limit = negative ? -static_cast<long long>(INT32_MIN) : INT32_MAX;
    bool in_range = true;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return io::Number::not_a_number;
        if (in_range) v = v * 10 + (s[i] - '0');
        in_range = in_range && v <= limit;
    }
    if (!in_range) return io::Number::out_of_range;
    value = static_cast<int>(negative ? -v : v);
    return io::Number::read;
}

// Only blank and comma separate values; a tab belongs to a token.
bool is_separator(char c) { return c == ' ' || c == ','; }

// Lays out the items of one record in lines of at most 80 columns.
class FreeLayout {
public:
    // No blank is added before a number because its right-justified field brings its own. Example:
    // a 12-column number at column 70 would end at 82, so it starts a new line.
    void number(const std::string& field) {
        if (column_ > 0 && column_ + field.size() > line_width) new_line();
        text_ += field;
        column_ += field.size();
        after_number_ = true;
    }
    // A text gets one leading blank at the start of a line or after a number. A text that follows
    // another text is joined to it directly.
    void text(std::string_view t) {
        bool blank = column_ == 0 || after_number_;
        if (column_ > 0 && column_ + blank + t.size() > line_width) {
            new_line();
            blank = true;
        }
        if (blank) text_ += ' ';
        text_ += t;
        column_ += blank + t.size();
        after_number_ = false;
    }
    std::string finish() {
        text_ += '\n';
        return std::move(text_);
    }

private:
    void new_line() {
        text_ += '\n';
        column_ = 0;
    }
    std::string text_;
    std::size_t column_ = 0;
    bool after_number_ = false;
};

}  // namespace

// A number longer than 12 characters is not cut or starred: it simply widens the field.
std::string free_integer(std::int64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return io::right_justified(std::string_view(buf, r.ptr - buf), 12);
}

// Example: 0.5 gives "0.500000000000000" and 123.456 gives "123.456000000000". Each is
// right-justified to 19 columns and followed by 5 blanks. Other values, zero among them, take 16
// digits in scientific form, such as "1.000000000000000E-005" right-justified to 24.
std::string free_double(double v) {
    if (!std::isfinite(v)) return io::right_justified(io::non_finite(v), 24);
    const bool zero = io::is_zero(v);
    if (zero) v = 0.0;  // no sign on a negative zero
    const io::Decimal r15 = io::decimal(v, 15);
    // The test uses the exponent after rounding, so a value that rounds up to 1e15 goes to the
    // scientific form.
    if (!zero && r15.exponent >= -1 && r15.exponent <= 14) {
        // 0.1 <= |v| < 1e15 after rounding: fixed point, 15 digits
        std::string s = r15.negative ? "-" : "";
        if (r15.exponent < 0) {
            s += "0." + r15.digits;
        } else {
            const std::size_t before = static_cast<std::size_t>(r15.exponent) + 1;
            s += r15.digits.substr(0, before) + "." + r15.digits.substr(before);
        }
        return io::right_justified(s, 19) + "     ";
    }
    const io::Decimal r16 = io::decimal(v, 16);
    std::string s = r16.negative ? "-" : "";
    s += r16.digits.substr(0, 1) + "." + r16.digits.substr(1) + "E";
    s += r16.exponent < 0 ? '-' : '+';
    const std::string e = std::to_string(std::abs(r16.exponent));
    // Pads the exponent to at least three digits; a longer one is kept whole.
    s += std::string(3 - std::min<std::size_t>(3, e.size()), '0') + e;
    return io::right_justified(s, 24);
}

void write_free(File& out, std::initializer_list<Item> items) {
    FreeLayout layout;
    for (const Item& item : items) {
        switch (item.kind) {
        case Item::text: layout.text(item.s); break;
        case Item::integer: layout.number(free_integer(item.i)); break;
        case Item::real: layout.number(free_double(item.d)); break;
        // Each array element is laid out as a number of its own and may wrap onto a new line.
        case Item::array:
            for (std::size_t k = 0; k < item.n; ++k)
                layout.number(free_double(item.a[k]));
            break;
        }
    }
    io::put(out, layout.finish());
}

// Each call starts on a fresh line, and whatever is left of its last line is discarded.
void read_free(File& in, std::initializer_list<Target> targets) {
    // One slot per value, arrays expanded.
    struct Slot {
        int* i;
        double* d;
    };
    std::vector<Slot> slots;
    for (const Target& t : targets) {
        if (t.kind == Target::integer) slots.push_back({t.i, nullptr});
        else
            for (std::size_t k = 0; k < t.n; ++k) slots.push_back({nullptr, t.d + k});
    }
    std::string_view line;
    // With no targets, one line is still skipped, and end of file there is a failure.
    if (slots.empty() && !io::next_line(in, line))
        io_fail(Failure::end_of_file, in, {});
    for (const Slot& slot : slots) {
        std::size_t start = 0;
        for (;;) {
            while (start < line.size() && is_separator(line[start])) ++start;
            if (start < line.size()) break;
            if (!io::next_line(in, line)) io_fail(Failure::end_of_file, in, {});
            start = 0;
        }
        std::size_t end = start;
        while (end < line.size() && !is_separator(line[end])) ++end;
        const std::string_view token = line.substr(start, end - start);
        // The separator after the token stays in the view and is skipped when the next value is
        // read.
        line.remove_prefix(end);
        const io::Number got = slot.i ? parse_integer(token, *slot.i)
                                      : io::parse_real(token, 0, false, *slot.d);
        if (got != io::Number::read)
            io_fail(Failure::read, in,
                    io::unreadable("line " + std::to_string(in.line), token,
                                   slot.i != nullptr, got));
    }
}

}  // namespace rec

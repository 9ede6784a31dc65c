// Internals shared by the files of the record layer; not for its users.
#pragma once

#include "records.hpp"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace rec::io {

// Write one whole record at the file's position (a stream: in one piece).
// The first record after an opening cuts the file off behind itself.
void put(File& file, std::string_view bytes);

// The next line of a text file without its line feed; false at the end of
// the file. The view stays valid until the next read from the file.
bool next_line(File& file, std::string_view& line);

// What became of a number's text.
enum class Number { read, not_a_number, out_of_range };

// A decimal number: optional sign, digits with at most one point, an
// optional exponent after D, E, d or e (or, with sign_exponent, after a
// bare sign). Without a point, the last implied_digits digits are taken as
// the fraction. The nearest double: a number too small for a double reads
// as zero or a subnormal, one too large is out of range.
Number parse_real(std::string_view text, int implied_digits,
                  bool sign_exponent, double& value);

// The reason of a read failure: where the text stands, the text with its
// control characters escaped, and what it should have been, e.g.
//   line 3: cannot read "2.5\r" as a number
//   line 1: cannot read "1e999" as a number: beyond the range of double precision
std::string unreadable(std::string_view where, std::string_view text,
                       bool integer, Number why);

// Zero and subnormal by the bits. Under denormals-are-zero, which the
// simulation runs with, a subnormal compares equal to zero (and is
// classified so) but is a value of its own.
inline std::uint64_t magnitude_bits(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits << 1;  // exponent and fraction, without the sign
}
inline bool is_zero(double v) { return magnitude_bits(v) == 0; }
inline bool is_subnormal(double v) {
    return !is_zero(v) && (magnitude_bits(v) >> 53) == 0;  // exponent field 0
}

// A value rounded to `significant` digits: the digits without the point
// and the exponent of the first one (v = d.ddd x 10^exponent).
struct Decimal {
    bool negative;
    std::string digits;
    int exponent;
};
Decimal decimal(double v, int significant);

// Text of an infinity or NaN for the number fields.
const char* non_finite(double v);

inline std::string right_justified(std::string_view s, std::size_t width) {
    std::string out(s.size() < width ? width - s.size() : 0, ' ');
    out += s;
    return out;
}

}  // namespace rec::io

// Internals shared by the files of the record layer; not for its users.
#pragma once

#include "records.hpp"

#include <string>
#include <string_view>

namespace rec::io {

// The failure line with an optional reason after the path, then the exit.
[[noreturn]] void fail(Failure kind, const File& file, std::string_view reason);

// Write one whole record at the file's position (a stream: in one piece).
// The first record after an opening cuts the file off behind itself.
void put(File& file, std::string_view bytes);

// The next line of a text file without its line feed; false at the end of
// the file. The view stays valid until the next read from the file.
bool next_line(File& file, std::string_view& line);

// A decimal number: optional sign, digits with at most one point, an
// optional exponent after D, E, d or e (or, with sign_exponent, after a
// bare sign). Without a point, the last implied_digits digits are taken as
// the fraction. The nearest double; false when the text is not a number.
bool parse_real(std::string_view text, int implied_digits, bool sign_exponent,
                double& value);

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

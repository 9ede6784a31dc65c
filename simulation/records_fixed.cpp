// Fixed-format records: exponent, text and integer fields in the program's
// record layouts, and the reading of the boundary matrix lines.
#include "records.hpp"
#include "records_io.hpp"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace rec {
namespace {

// Each constant gives width, digits and exponent letter. The blank field takes one column:
// write_fixed writes one space for it and read_fixed skips one column, and neither consumes an
// item or value for it.
constexpr Field exponent_d20{Field::exponent, 20, 13, 'D'};
constexpr Field exponent_e20{Field::exponent, 20, 13, 'E'};
constexpr Field exponent_e21{Field::exponent, 21, 13, 'E'};
constexpr Field exponent_e10{Field::exponent, 10, 3, 'E'};
constexpr Field blank_skip{Field::blank, 1, 0, ' '};

// Four E20.13 fields per line; read_fixed fills its values across as many such lines as it needs.
constexpr Field boundary_matrix_fields[] = {exponent_e20, exponent_e20,
                                            exponent_e20, exponent_e20};
// A text field of width 0 has no fixed width: write_fixed appends the whole text as it is.
constexpr Field section_energy_fields[] = {exponent_d20, exponent_d20, exponent_d20,
                                           blank_skip, {Field::text, 0, 0, ' '}};
constexpr Field event_fields[] = {{Field::text, 10, 0, ' '}, exponent_e10,
                                  exponent_e10, {Field::integer, 8, 0, ' '}};
constexpr Field section_fields[] = {exponent_e21, exponent_e21, exponent_e21};

// The count is taken from the array's own type, so a Layout cannot disagree with the length of its
// field table.
template <std::size_t N>
constexpr Layout layout_of(const Field (&fields)[N]) {
    return Layout{fields, N};
}

}  // namespace

const Layout boundary_matrix_line = layout_of(boundary_matrix_fields);
const Layout section_energy_record = layout_of(section_energy_fields);
const Layout event_line = layout_of(event_fields);
const Layout section_record = layout_of(section_fields);

// Example: v = 1234.5 with digits 3 rounds to 1.23e3, so e = 4 and the text is "0.123E+04",
// right-justified to width 10 as " 0.123E+04". Zero is tested by its bits, so a negative zero also
// prints without a sign.
std::string exponent_field(double v, int width, int digits, char letter) {
    const std::size_t w = static_cast<std::size_t>(width);
    std::string s;
    if (!std::isfinite(v)) {
        s = io::non_finite(v);
    } else if (io::is_zero(v)) {
        s = "0." + std::string(static_cast<std::size_t>(digits), '0') + letter + "+00";
    } else {
        // 0.d1d2...dd x 10^e: one above the exponent of d1.ddd
        const io::Decimal r = io::decimal(v, digits);
        const int e = r.exponent + 1;
        const int magnitude = e < 0 ? -e : e;
        s = r.negative ? "-0." : "0.";
        s += r.digits;
        // From exponent 100 on, the letter is dropped and the sign takes its place. For example, e
        // = -120 gives "0.123-120".
        if (magnitude <= 99) s += letter;
        s += e < 0 ? '-' : '+';
        // Pads the exponent to two digits, so e = 4 prints as "+04".
        if (magnitude < 10) s += '0';
        s += std::to_string(magnitude);
    }
    // A text wider than the field becomes a field of asterisks, never a truncated number.
    return s.size() > w ? std::string(w, '*') : io::right_justified(s, w);
}

// Twenty-four bytes hold any 64-bit integer's text. A value too long for its field is asterisks,
// so 123456789 in width 8 gives "********".
std::string integer_field(std::int64_t v, int width) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    const std::size_t w = static_cast<std::size_t>(width);
    const std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
    return s.size() > w ? std::string(w, '*') : io::right_justified(s, w);
}

// One item is consumed per non-blank field, in layout order. An integer item may fill an exponent
// field as a double, but a real item cannot fill an integer field.
void write_fixed(File& out, const Layout& layout, std::initializer_list<Item> items) {
    std::string line;
    const Item* item = items.begin();
    for (std::size_t f = 0; f < layout.count; ++f) {
        const Field& field = layout.fields[f];
        if (field.kind == Field::blank) {
            line += ' ';
            continue;
        }
        if (item == items.end()) throw std::invalid_argument("write_fixed: too few items");
        const Item& it = *item++;
        const bool number = it.kind == Item::real || it.kind == Item::integer;
        if (field.kind == Field::exponent && number) {
            const double v = it.kind == Item::real ? it.d : static_cast<double>(it.i);
            line += exponent_field(v, field.width, field.digits, field.letter);
        } else if (field.kind == Field::integer && it.kind == Item::integer) {
            line += integer_field(it.i, field.width);
        } else if (field.kind == Field::text && it.kind == Item::text) {
            // A text longer than its field keeps its first characters.
            const std::size_t w = static_cast<std::size_t>(field.width);
            // A text longer than its field keeps only its first w characters; a shorter one is
            // right-justified.
            line += w == 0 ? std::string(it.s) : io::right_justified(it.s.substr(0, w), w);
        } else {
            throw std::invalid_argument("write_fixed: item does not suit its field");
        }
    }
    if (item != items.end()) throw std::invalid_argument("write_fixed: too many items");
    line += '\n';
    io::put(out, line);
}

// Values run across lines until n are read. When n is reached partway through a line, the rest of
// that line is left unread, and the next call starts on a new line. For example, n = 6 with four
// fields per line reads two lines and uses two fields of the second.
void read_fixed(File& in, const Layout& layout, double* values, std::size_t n) {
    std::string field_text;
    std::size_t k = 0;
    std::string_view line;
    while (k < n) {
        // Running out of lines before all n values are read ends the process as end of file.
        if (!io::next_line(in, line)) io_fail(Failure::end_of_file, in, {});
        std::size_t column = 0;
        for (std::size_t f = 0; f < layout.count && k < n; ++f) {
            const Field& field = layout.fields[f];
            if (field.kind == Field::blank) {
                ++column;
                continue;
            }
            if (field.kind != Field::exponent)
                throw std::invalid_argument("read_fixed: only number fields are read");
            // Columns past the end of a short line are blanks; blanks are
            // ignored anywhere in the field.
            const std::size_t w = static_cast<std::size_t>(field.width);
            field_text.clear();
            for (std::size_t c = column; c < column + w && c < line.size(); ++c)
                if (line[c] != ' ') field_text += line[c];
            column += w;
            // Both k and column move on before the parse. The failure text therefore recovers the
            // field's columns as column - w + 1 to column, for example 21-40 for the second
            // 20-wide field.
            double& v = values[k++];
            // A field that is blank, or lies wholly past the end of a short line, reads as zero.
            if (field_text.empty()) {
                v = 0.0;
                continue;
            }
            // Without a point, the last field.digits digits are the fraction, so "12345" in a
            // 20.13 field reads as 12345e-13. A bare sign may also start the exponent, as in
            // "1.5-3".
            const io::Number got = io::parse_real(field_text, field.digits, true, v);
            if (got != io::Number::read)
                io_fail(Failure::read, in,
                        io::unreadable("line " + std::to_string(in.line) + ", columns " +
                                           std::to_string(column - w + 1) + "-" +
                                           std::to_string(column),
                                       field_text, false, got));
        }
    }
}

}  // namespace rec

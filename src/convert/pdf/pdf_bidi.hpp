#pragma once

// Right-to-left text of a PDF line in reading order. The layout puts a line's characters in the
// order they stand on the page, left to right; Hebrew and Arabic are read right to left, so their
// runs come out reversed. This turns such a line back into the order it is read in, as a reader
// of the page would type it, with numbers and left-to-right words inside it kept as they stand.

#include <string>
#include <string_view>

namespace ostrel::convert {

// The line's text in reading order; a line without right-to-left letters comes back unchanged.
// Its base direction is line_reads_right_to_left's.
std::string reading_order_of_line(std::string_view visual);

// Whether a line, given as it stands on the page, reads from right to left: as the Unicode
// bidirectional algorithm takes a paragraph's direction from its first strong character, a line
// whose leftmost strong character is left to right reads from the left, one whose rightmost is
// right to left from the right. When both hold ("Arabic: " and an Arabic sentence; Arabic words
// and a Latin one), the end that a full stop or a number stands beyond is the line's end; failing
// that, the direction of most of its letters.
bool line_reads_right_to_left(std::string_view visual);

// Whether `c` is one of the explicit embedding, override and isolate controls (U+202A to U+202E,
// U+2066 to U+2069), which poppler writes around right-to-left runs but which have no box.
bool is_bidi_control(char32_t c);

// 1 for a letter written from left to right, -1 for one written from right to left, 0 for any
// other character (digits, punctuation, spaces).
int letter_direction(char32_t c);

} // namespace ostrel::convert

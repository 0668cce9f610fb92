#pragma once

// Right-to-left text of a PDF line in reading order. The layout puts a line's characters in the
// order they stand on the page, left to right; Hebrew and Arabic are read right to left, so their
// runs come out reversed. This turns such a line back into the order it is read in, as a reader
// of the page would type it, with numbers and left-to-right words inside it kept as they stand.

#include <string>
#include <string_view>

namespace ostrel::convert {

// The line's text in reading order; a line without right-to-left letters comes back unchanged.
// Its base direction is right to left when it holds more right-to-left letters than
// left-to-right ones.
std::string reading_order_of_line(std::string_view visual);

// Whether `c` is one of the explicit embedding, override and isolate controls (U+202A to U+202E,
// U+2066 to U+2069), which poppler writes around right-to-left runs but which have no box.
bool is_bidi_control(char32_t c);

// 1 for a letter written from left to right, -1 for one written from right to left, 0 for any
// other character (digits, punctuation, spaces).
int letter_direction(char32_t c);

} // namespace ostrel::convert

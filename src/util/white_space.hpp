#pragma once

// The one set of white-space characters the system uses wherever text is trimmed or a word or
// sentence boundary is found: the Unicode White_Space property. U+200B (zero width space) and
// U+FEFF (byte-order mark) are not in it, so a document that begins with a byte-order mark does
// not begin with white space.
//
//   U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F,
//   U+205F, U+3000

#include <cstddef>
#include <string_view>

namespace ostrel {

// Inline, with the ASCII characters that most text is made of told apart first: it is asked of
// every character of a PDF's pages.
inline bool is_white_space(char32_t c)
{
    if (c < 0x80)
        return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

// white_space_length_at (below) for a character that does not begin with an ASCII byte; `pos` is
// inside the text.
std::size_t non_ascii_white_space_length_at(std::string_view text, std::size_t pos);

// The length in bytes of the white-space character that begins at `pos`, or 0 when the
// character there is not white space (or is not valid UTF-8, or `pos` is at the end). Inline, as
// most text is ASCII, whose white space needs no decoding: the word count of every indexed note
// asks this of each byte.
inline std::size_t white_space_length_at(std::string_view text, std::size_t pos)
{
    if (pos >= text.size())
        return 0;
    if (const auto first = static_cast<unsigned char>(text[pos]); first < 0x80)
        return is_white_space(first) ? 1 : 0;
    return non_ascii_white_space_length_at(text, pos);
}

// The length in bytes of the white-space character that ends at `end` (exclusive), or 0.
std::size_t white_space_length_before(std::string_view text, std::size_t end);

// The text without white space at its start, its end, or both. Invalid UTF-8 is never white
// space, so trimming stops there.
std::string_view trim_start_white_space(std::string_view text);
std::string_view trim_end_white_space(std::string_view text);
std::string_view trim_white_space(std::string_view text);

} // namespace ostrel

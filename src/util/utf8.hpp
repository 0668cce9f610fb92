#pragma once

// UTF-8 text at the byte level: character boundaries, decoding one character, and the lossy
// conversion that turns arbitrary bytes (a file read from disk, a path from the file system) into
// valid text. Offsets are byte offsets throughout, as the stored and exchanged offsets are.

#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel::utf8 {

// The replacement character U+FFFD, written in UTF-8.
inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct DecodedChar {
    char32_t code_point = 0;
    std::size_t length = 0; // bytes taken; at least 1 when `valid` is false and text remained
    bool valid = false;
};

// Decodes the character that begins at byte `pos` of `text`. An invalid sequence gives
// `valid` false and the length of its maximal invalid prefix (at least 1), so a caller can skip
// it the way the lossy conversion does. `pos` at or past the end gives length 0.
DecodedChar decode_at(std::string_view text, std::size_t pos);

// True when the whole text is well-formed UTF-8 (no overlong forms, no surrogates, at most
// U+10FFFF).
bool is_valid(std::string_view text);

// True when `index` is 0, the text's length, or the offset of the first byte of a character.
// Past the end gives false.
bool is_char_boundary(std::string_view text, std::size_t index);

// The greatest character boundary not above `index` (`index` past the end gives the length).
std::size_t floor_char_boundary(std::string_view text, std::size_t index);

// The smallest character boundary not below `index` (`index` past the end gives the length).
std::size_t ceil_char_boundary(std::string_view text, std::size_t index);

// Copies `bytes`, replacing each maximal invalid subsequence by one U+FFFD (the substitution
// Unicode recommends, which is also what browsers do). Valid input comes back unchanged.
std::string to_valid_lossy(std::string_view bytes);

// Writes the UTF-8 form of `code_point` at `out`, at most four bytes (a surrogate or a value above
// U+10FFFF writes U+FFFD), and returns the end of what it wrote.
char* write(char32_t code_point, char* out);

// Appends the UTF-8 form of `code_point` (a surrogate or a value above U+10FFFF appends U+FFFD).
void append(std::string& out, char32_t code_point);

// Appends the code points of `text`, one U+FFFD for each maximal invalid subsequence (as
// `to_valid_lossy` replaces them).
void append_code_points(std::string_view text, std::u32string& out);

} // namespace ostrel::utf8

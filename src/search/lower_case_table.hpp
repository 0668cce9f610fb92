#pragma once

// The full lower-case mapping of the root locale, as ICU's ucasemap_utf8ToLower gives it, without
// ICU's per-character work: each code point's simple mapping from a table built once (from ICU's
// own data), and the only two rules of the full mapping the table cannot hold: U+0130 becomes
// "i" and U+0307, and U+03A3 becomes the final sigma U+03C2 after a cased letter with no cased
// letter following (case-ignorable characters skipped on both sides, within the whole text).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::search {

// The most bytes the lower case of `bytes` bytes of UTF-8 can take: a character grows by at most
// half its length (U+0130 from two bytes to three, U+023A from two to three).
inline std::size_t max_lowered_size(std::size_t bytes) { return bytes + bytes / 2 + 4; }

// Writes the lower case of well-formed UTF-8 `text` at `out`, which has room for
// max_lowered_size(text.size()) bytes; answers the length written.
std::size_t lower_case_valid_utf8(std::string_view text, char* out);

// The simple lower-case mapping of one code point (the table's; the two rules above left out).
char32_t simple_lower_case(char32_t c);

// Every code point other than `c` whose simple lower case is `c`, in code point order.
std::vector<char32_t> simple_upper_forms(char32_t c);

} // namespace ostrel::search

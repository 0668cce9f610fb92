#pragma once

// The ANSI code page an RTF file names, and the characters of its single bytes.

#include <optional>
#include <string_view>

namespace ostrel::convert::rtf {

// One of the Windows code pages 1250 to 1258.
using CodePage = unsigned;

// The number after the first "\ansicpg" within the first 512 bytes (the digits must lie inside
// that window too) when it is 1250 to 1258; nothing for any other number, no digits or no
// "\ansicpg" there.
std::optional<CodePage> detect_rtf_code_page(std::string_view rtf);

// The character of byte `value` in `code_page`: below 128, or without a code page, the code point
// of the same value (so the upper half reads as Latin-1); otherwise the code page's character,
// U+FFFD where it has none.
char32_t decode_code_page_byte(unsigned char value, std::optional<CodePage> code_page);

} // namespace ostrel::convert::rtf

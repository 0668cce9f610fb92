#pragma once

// The upper halves of the Windows code pages 1250 to 1258, generated once from glibc's iconv by
// scripts/generate-code-page-tables (code_page_tables.cpp is that script's output).

#include <array>

namespace ostrel::convert::rtf {

// The code points of the bytes 0x80 to 0xFF; U+FFFD where the code page has no character.
using CodePageTable = std::array<char16_t, 128>;

// windows-1250 at index 0 to windows-1258 at index 8.
extern const CodePageTable kCodePageTables[9];

} // namespace ostrel::convert::rtf

#pragma once

// The numbers the ODT walks read from attributes, and the bound on a table row.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::convert {

// A table row never holds more cells than this, whatever the column spans and repeats ask for:
// a file of a few bytes could otherwise ask for billions of cells.
inline constexpr std::size_t kMaxRowCells = 1000;

inline constexpr std::string_view kRowCellsWarning =
    "Some table rows had more than 1,000 cells; the extra cells were left out";

// A heading's `outline-level`: an unsigned 8-bit decimal number, 0 giving 1 and above 6 giving
// 6; absent when the value is absent or unreadable (which writes level 1).
std::optional<std::uint8_t> heading_level_from(const std::optional<std::string>& value);

// `number-columns-spanned` or `number-columns-repeated`: an unsigned 32-bit decimal number
// (0 stays 0); 1 when the value is absent or unreadable.
std::uint32_t column_count_from(const std::optional<std::string>& value);

} // namespace ostrel::convert

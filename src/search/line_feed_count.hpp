#pragma once

// Counting the line ends of a text without stopping at each: the search moves from one hit's line
// to the next over many lines at once.

#include <cstddef>
#include <string_view>

namespace ostrel::search {

// The number of LF bytes in `text`.
std::size_t count_line_feeds(std::string_view text);

} // namespace ostrel::search

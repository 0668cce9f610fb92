#pragma once

// Finding the metadata block (front matter) that may open a Markdown text; the rule is stated in
// parse_options.hpp.

#include <cstddef>
#include <optional>
#include <string_view>

#include "markdown/line_map.hpp"

namespace ostrel::markdown::detail {

struct MetadataBlock {
    std::size_t end = 0;           // just past the closing fence line's content
    std::size_t content_start = 0; // the first line after the opening fence
    std::size_t content_end = 0;   // the start of the closing fence line
};

std::optional<MetadataBlock> find_metadata_block(std::string_view text, const LineMap& lines);

} // namespace ostrel::markdown::detail

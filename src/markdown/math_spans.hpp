#pragma once

// Finding "$...$" and "$$...$$" math in a stretch of inline source, by the rule in
// parse_options.hpp. Code spans are skipped first-come: a backtick run that has a closing run of
// the same length later in the stretch hides everything up to it.

#include <cstddef>
#include <string_view>
#include <vector>

#include "markdown/atx_heading_line.hpp"

namespace ostrel::markdown::detail {

struct MathSpan {
    ByteRange source;  // with the dollars
    ByteRange content; // between the dollars
    bool display = false;
};

// The math spans of text[from, to), in order; offsets are into `text`.
std::vector<MathSpan> find_math_spans(std::string_view text, std::size_t from, std::size_t to);

} // namespace ostrel::markdown::detail

#pragma once

// The parts of a "#" heading line, read from the source the way CommonMark reads it, for the
// passes that work on heading text before cmark-gfm sees it (attribute blocks, math).

#include <cstddef>
#include <optional>
#include <string_view>

namespace ostrel::markdown::detail {

struct ByteRange {
    std::size_t start = 0;
    std::size_t end = 0;
};

struct AtxHeadingLine {
    std::size_t level = 0;
    // The heading's inline content: after the "#" run and the blanks after it; before the
    // attribute block (when asked for), trailing blanks and a closing "#" run.
    ByteRange content;
    // "{...}" with its braces, when asked for and present at the end of the line.
    std::optional<ByteRange> attribute_block;
};

// Reads the heading whose "#" run begins at `start` and whose line content ends at `line_end`.
// Nothing when the text there is no "#" heading opening (one to six "#", then a blank or the
// line's end). With `find_attributes`, a trailing attribute block is looked for first, over the
// whole line: "}" at the end (trailing blanks aside), and before it, without "{", "}", "<", ">",
// "\" or a line end between them, its "{"; a closing "#" run is then looked for before the block.
std::optional<AtxHeadingLine> read_atx_heading_line(std::string_view text, std::size_t start, std::size_t line_end,
                                                    bool find_attributes);

} // namespace ostrel::markdown::detail

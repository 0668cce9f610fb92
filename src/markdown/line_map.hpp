#pragma once

// The lines of a text as cmark-gfm counts them, and the conversion of its (line, column) positions
// into byte offsets of the text.
//
// cmark-gfm ends a line at "\n", "\r\n" or a lone "\r", numbers lines from 1 and columns from 1 in
// bytes of the line (a byte-order mark at the start counts, tabs are one column). One thing makes
// its columns differ from the text's bytes: it replaces each NUL byte by U+FFFD, three bytes, so
// every column after a NUL on the same line is two further on; the map takes that back.

#include <cstddef>
#include <string_view>
#include <vector>

namespace ostrel::markdown::detail {

class LineMap {
public:
    explicit LineMap(std::string_view text);

    std::size_t line_count() const { return m_starts.size(); }

    // The offset of the first byte of `line` (1-based); the text's length past the last line.
    std::size_t line_start(std::size_t line) const;
    // The offset just past the content of `line`, before its line end.
    std::size_t content_end(std::size_t line) const;
    // The 1-based line that holds byte `offset`.
    std::size_t line_of(std::size_t offset) const;

    // The offset of the byte at cmark's 1-based `column` of `line`, clamped to the line's content
    // (a column past it gives `content_end(line)`). Line 0 or column 0 gives the line's start.
    std::size_t offset(int line, int column) const;

private:
    std::string_view m_text;
    std::vector<std::size_t> m_starts;
    std::vector<std::size_t> m_content_ends;
    std::vector<std::size_t> m_nul_offsets; // every NUL byte, ascending
};

} // namespace ostrel::markdown::detail

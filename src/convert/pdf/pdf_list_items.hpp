#pragma once

// Bulleted lines of a PDF page as Markdown list items. A PDF keeps no list structure: a list is
// lines that begin with a bullet character and a blank, the deeper ones set further right. Such a
// line becomes "- " and its text, indented two spaces for each bullet position to its left that
// is still open, so that Markdown neither joins the items into one paragraph nor swallows the
// line after the list.

#include <optional>
#include <string_view>
#include <vector>

namespace ostrel::convert {

// The text after the bullet and its blank when `line` begins with "•", "◦", "▪", "–", "-" or "*"
// followed by a blank and more text; nothing otherwise.
std::optional<std::string_view> bulleted_text(std::string_view line);

// The bullet positions of the list being written, from the outermost in.
class PdfListLevels {
public:
    // The nesting depth (0 for the outermost) of a bullet at `x`: positions right of it close,
    // and a position further right than the innermost one opens a deeper level. Positions within
    // `tolerance` of each other are the same level.
    std::size_t depth_of_bullet(float x, float tolerance);

    bool open() const { return !m_positions.empty(); }
    // Whether a line starting at `x` stands right of the innermost bullet (its item's text).
    bool continues_item(float x, float tolerance) const { return open() && x > m_positions.back() + tolerance; }
    std::size_t depth() const { return m_positions.empty() ? 0 : m_positions.size() - 1; }
    void close() { m_positions.clear(); }

private:
    std::vector<float> m_positions;
};

} // namespace ostrel::convert

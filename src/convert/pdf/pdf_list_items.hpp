#pragma once

// List items of a PDF page as Markdown list items. A PDF keeps no list structure: a list is lines
// that begin with a bullet character and a blank, or with an item number (1. 2. / 1) 2) / (1) (2) /
// a. b. / i. ii.), the deeper ones set further right. A bulleted line becomes "- " and its text;
// numbered lines become an ordered list ("1. ", or "1) " for a number closed by a parenthesis),
// and lines numbered by letters or Roman numerals, which a Markdown list cannot number, list items
// that keep their label ("- a. ", "- iv. "), so that a reference to item b still finds it; but only
// where two or more follow one another at one indent: a lone number at the start of a line of
// running text stays text.
// Each item is indented under the marker of the item it is nested in, so that Markdown neither
// joins the items into one paragraph nor swallows the line after the list.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::convert {

// The text after the bullet and its blank when `line` begins with "•", "◦", "▪", "–", "-" or "*"
// followed by a blank and more text; nothing otherwise.
std::optional<std::string_view> bulleted_text(std::string_view line);

// A line of a page as the search for numbered items sees it.
struct ListLine {
    std::string_view text;
    float start_x = 0;
    float tolerance = 0; // starts closer than this are at one indent
    bool heading = false; // a heading ends every list
};

// A numbered line that is a list item: the Markdown marker it is written after ("3. ", "3) " or
// "- ") and its text (after its label, or with it when the marker does not say it).
struct NumberedItem {
    std::string marker;
    std::string_view text;
};

// One entry per line: the numbered items among them, each found beside the item before or after
// it at the same indent (lines between them set further right, an item's own lines or a nested
// list, leave them one list; any other line ends it).
std::vector<std::optional<NumberedItem>> find_numbered_items(const std::vector<ListLine>& lines);

// The markers of the list being written, from the outermost in.
class PdfListLevels {
public:
    // The indent, in spaces, of a marker `marker_width` characters wide (its blank included) at
    // `x`, whose item's text starts at `text_x`: positions right of it close, and a position
    // further right than the innermost one opens a deeper level, indented under the innermost
    // marker. Positions within `tolerance` of each other are the same level.
    std::size_t indent_of_marker(float x, float text_x, float tolerance, std::size_t marker_width);

    bool open() const { return !m_levels.empty(); }
    // Whether a line starting at `x` goes on with the innermost item's text: it starts where that
    // text starts, right of the marker.
    bool continues_item(float x, float tolerance) const
    {
        return open() && x > m_levels.back().x + tolerance && x <= m_levels.back().text_x + tolerance;
    }
    // The indent, in spaces, of the further lines of the innermost item.
    std::size_t item_text_indent() const
    {
        return m_levels.empty() ? 0 : m_levels.back().indent + m_levels.back().marker_width;
    }
    void close() { m_levels.clear(); }

private:
    struct Level {
        float x = 0;
        float text_x = 0;
        std::size_t indent = 0;
        std::size_t marker_width = 0;
    };
    std::vector<Level> m_levels;
};

} // namespace ostrel::convert

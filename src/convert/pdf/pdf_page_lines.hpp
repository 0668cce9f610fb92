#pragma once

// The first half of turning PDF text into Markdown: a page's characters rebuilt into lines, top to
// bottom, with spaces from the gaps and the table-like lines marked. Nothing here depends on other
// pages, so the reader builds each page's lines as soon as it has read the page and keeps only
// those (a few numbers and the text per line), never the characters of the whole document.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/pdf/pdf_line_texts.hpp"
#include "convert/pdf/pdf_page_text.hpp"

namespace ostrel::convert {

struct TextLine {
    std::string_view text; // left to right, single spaces between words; kept in a PdfLineTexts
    float font_size = 0; // the median positive font size of its characters, 0 when none
    float bottom = 0;
    float top = 0;
    float start_x = 0; // left of its first non-space character
    float end_x = 0;   // right of its last non-space character
    float first_word_width = 0;
    float second_word_x = 0; // left of the first character after the first space; end_x when none
    // 0 for a line across the page (every line of a page without columns); on a page read in
    // columns, a number of its own for each column of each column region.
    std::uint16_t column = 0;
    bool ends_with_hyphen = false;
    // The line-end hyphen stays (a compound's own, or a word the joined form of which nothing
    // attests, pdf_kept_hyphens.hpp), and the next line follows it with nothing between.
    bool keeps_hyphen = false;
    bool tabular = false; // part of a table-like layout: never joined to its neighbours
};

// Counts of positive font sizes, for a median without keeping one value per character. A page has
// a few sizes: they are kept in a short list in ascending order rather than a tree of its own nodes.
class FontSizeTally {
public:
    void add(float size, std::uint64_t count = 1);
    void add(const FontSizeTally& other);
    std::uint64_t count() const { return m_total; }
    // The element at index count / 2 of the values sorted ascending; 0 when there is none.
    float median() const;

private:
    std::vector<std::pair<float, std::uint64_t>> m_counts; // by size, ascending
    std::uint64_t m_total = 0;
};

// What the Markdown of one page needs, once its characters are gone.
struct PdfPageLayout {
    std::vector<TextLine> lines; // top to bottom
    FontSizeTally sizes; // the positive font sizes of its characters other than U+0020
    std::vector<PdfPagePicture> pictures;
};

struct GroupedLine;
struct Gap;

// Buffers the lines of a page are built in, kept for the next page.
struct PdfLayoutScratch {
    PdfLayoutScratch();
    ~PdfLayoutScratch();
    std::vector<GroupedLine> lines; // the characters of each line, grouped
    std::vector<GroupedLine*> order; // the lines top to bottom
    std::vector<GroupedLine> overlays; // text drawn over the text of its line, a line of its own
    std::vector<std::size_t> overlay_members;
    std::vector<std::vector<Gap>> gaps; // the wide gaps of each kept line
    std::string text;          // a line's text as it is built
    std::vector<float> sizes;  // a line's font sizes, gathered once they differ
};

// Builds the page's lines from its characters in `scratch`'s buffers (kept for the next page) and
// tallies their sizes. The lines' texts are kept in `texts`, which must outlive the layout.
PdfPageLayout lay_out_page(const std::vector<PdfTextChar>& chars, PdfLayoutScratch& scratch, PdfLineTexts& texts);

// The median of the values (reordered in place): the element at index count / 2 of the values
// sorted ascending; 0 for none.
float median_of(std::vector<float>& values);

} // namespace ostrel::convert

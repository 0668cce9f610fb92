/*
 * Turns one page's report into positioned characters and the facts the picture phase needs. Image
 * rectangles are converted first, so they survive even when the text cannot be placed. Text, boxes
 * and font runs share one index, and that agreement is checked before any character is stored.
 */
#include "convert/pdf/pdf_text_phase.hpp"

#include <algorithm>
#include <string>

#include "convert/pdf/pdf_bidi.hpp"
#include "convert/pdf/pdf_char_classes.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::convert {

namespace {

bool is_poppler_line_end(char32_t c) { return c == U'\n' || c == U'\r'; }

bool is_hyphen_char(char32_t c) { return c == U'-' || c == U'\u00AD' || c == U'\u2010'; }

// The font size of every character index (0 where no run covers it); false when the runs reach
// past the characters.
bool sizes_by_index(const std::vector<PdfFontRun>& runs, std::size_t count, std::vector<float>& sizes)
{
    // Clearing first makes resize zero every entry while keeping the buffer's capacity.
    sizes.clear();
    sizes.resize(count, 0.0f);
    for (const PdfFontRun& run : runs) {
        // end_index is inclusive: with 5 characters a run 3 to 4 fits, while 3 to 5 is refused.
        if (run.start_index < 0 || run.end_index < run.start_index || static_cast<std::size_t>(run.end_index) >= count)
            return false;
        for (int i = run.start_index; i <= run.end_index; ++i)
            sizes[static_cast<std::size_t>(i)] = static_cast<float>(run.font_size);
    }
    return true;
}

} // namespace

void read_page_chars(const PdfReaderPage& page, PdfPageChars& out)
{
    out.chars.clear();
    out.info = PdfPageInfo{};
    out.unpositioned = 0;
    out.info.width = static_cast<float>(page.width);
    out.info.height = static_cast<float>(page.height);
    out.info.rotated = page.rotated;
    for (const PdfReaderRect& area : page.image_areas) {
        // Flipping swaps the roles of the y values: on a page 800 high, y from 100 to 112 becomes
        // bottom 688 and top 700.
        out.info.image_rects.push_back(PageRect{
            static_cast<float>(std::min(area.x1, area.x2)), static_cast<float>(std::max(area.x1, area.x2)),
            static_cast<float>(page.height - std::max(area.y1, area.y2)),
            static_cast<float>(page.height - std::min(area.y1, area.y2))});
    }

    std::vector<float>& sizes = out.scratch.sizes;
    const std::u32string_view points = page.text;
    // One mismatch makes every index doubtful, so the whole page's text is counted instead of
    // placed.
    if (points.size() != page.char_boxes.size() || !sizes_by_index(page.font_runs, points.size(), sizes)) {
        for (const char32_t c : points)
            if (!is_white_space(c))
                ++out.unpositioned;
        return;
    }

    out.chars.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const char32_t c = points[i];
        // Most characters are printable ASCII other than a hyphen, which none of the cases below is.
        const bool printable = c > U' ' && c < 0x7F && c != U'-';
        // Besides line ends and bidi controls, this drops NUL, surrogates and values past
        // U+10FFFF, none of which is a character to lay out.
        if (!printable && (c == 0 || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF || is_poppler_line_end(c) ||
                           is_bidi_control(c)))
            continue;
        const PdfReaderRect& box = page.char_boxes[i];
        PdfTextChar& stored = out.chars.emplace_back();
        // Tabs, no-break spaces and other white space become U+0020, so the later test against a
        // plain blank is enough.
        stored.ch = !printable && is_white_space(c) ? U' ' : c;
        stored.left = static_cast<float>(std::min(box.x1, box.x2));
        stored.right = static_cast<float>(std::max(box.x1, box.x2));
        stored.bottom = static_cast<float>(page.height - std::max(box.y1, box.y2));
        stored.top = static_cast<float>(page.height - std::min(box.y1, box.y2));
        stored.font_size = sizes[i];
        // Neighbours are looked up in `points`, not in `out.chars`, since the line end that proves
        // the hyphen is never stored. A hyphen at either end of the text does not count.
        stored.is_hyphen = !printable && is_hyphen_char(c) && i > 0 && pdf_chars::is_alphabetic(points[i - 1]) &&
                           i + 1 < points.size() && is_poppler_line_end(points[i + 1]);
        if (stored.ch != U' ')
            ++out.info.nonspace_chars;
    }
}

} // namespace ostrel::convert

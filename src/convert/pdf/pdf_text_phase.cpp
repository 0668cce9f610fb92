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
    sizes.clear();
    sizes.resize(count, 0.0f);
    for (const PdfFontRun& run : runs) {
        if (run.start_index < 0 || run.end_index < run.start_index || static_cast<std::size_t>(run.end_index) >= count)
            return false;
        for (int i = run.start_index; i <= run.end_index; ++i)
            sizes[static_cast<std::size_t>(i)] = static_cast<float>(run.font_size);
    }
    return true;
}

// poppler's text puts embedding controls around right-to-left words: they are not text and have no
// box, so they are left out. It writes such a word in the order it is read, but gives its boxes
// from left to right: the characters directly inside a right-to-left embedding take their boxes in
// reverse. `boxes[i]` is the index of the box of `points[i]`.
//
// A page without any such control (one without right-to-left text) is read as it is: `points` is
// left empty, and so is `boxes`, each character's box then being the one at its own index.
//
// Returns the characters to read: `text` itself or `points`.
std::u32string_view text_without_bidi_controls(std::u32string_view text, std::u32string& points,
                                               std::vector<std::size_t>& boxes)
{
    points.clear();
    boxes.clear();
    // The controls lie above U+2029: most pages' characters are ruled out by one comparison.
    if (std::none_of(text.begin(), text.end(), [](char32_t c) { return c > 0x2029 && is_bidi_control(c); }))
        return text;
    points.assign(text);
    boxes.reserve(points.size());
    std::vector<bool> right_to_left; // the open embeddings, innermost last
    std::size_t kept = 0;
    std::size_t run_start = 0; // where the characters directly inside the innermost embedding begin
    const auto close_run = [&] {
        if (!right_to_left.empty() && right_to_left.back())
            std::reverse(boxes.begin() + static_cast<std::ptrdiff_t>(run_start), boxes.end());
    };
    for (const char32_t c : points) {
        if (!is_bidi_control(c)) {
            points[kept] = c;
            boxes.push_back(kept);
            ++kept;
            continue;
        }
        close_run();
        if (c == U'\u202C' || c == U'\u2069') {
            if (!right_to_left.empty())
                right_to_left.pop_back();
        } else {
            right_to_left.push_back(c == U'\u202B' || c == U'\u202E' || c == U'\u2067');
        }
        run_start = kept;
    }
    close_run();
    points.resize(kept);
    return points;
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
        out.info.image_rects.push_back(PageRect{
            static_cast<float>(std::min(area.x1, area.x2)), static_cast<float>(std::max(area.x1, area.x2)),
            static_cast<float>(page.height - std::max(area.y1, area.y2)),
            static_cast<float>(page.height - std::min(area.y1, area.y2))});
    }

    std::vector<std::size_t>& boxes = out.scratch.boxes;
    std::vector<float>& sizes = out.scratch.sizes;
    const std::u32string_view points = text_without_bidi_controls(page.text, out.scratch.points, boxes);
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
        if (!printable && (c == 0 || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF || is_poppler_line_end(c)))
            continue;
        const std::size_t box_index = boxes.empty() ? i : boxes[i];
        const PdfReaderRect& box = page.char_boxes[box_index];
        PdfTextChar& stored = out.chars.emplace_back();
        stored.ch = !printable && is_white_space(c) ? U' ' : c;
        stored.left = static_cast<float>(std::min(box.x1, box.x2));
        stored.right = static_cast<float>(std::max(box.x1, box.x2));
        stored.bottom = static_cast<float>(page.height - std::max(box.y1, box.y2));
        stored.top = static_cast<float>(page.height - std::min(box.y1, box.y2));
        stored.font_size = sizes[box_index];
        stored.is_hyphen = !printable && is_hyphen_char(c) && i > 0 && pdf_chars::is_alphabetic(points[i - 1]) &&
                           i + 1 < points.size() && is_poppler_line_end(points[i + 1]);
        if (stored.ch != U' ')
            ++out.info.nonspace_chars;
    }
}

} // namespace ostrel::convert

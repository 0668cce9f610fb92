#include "convert/pdf/pdf_page_markdown.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "convert/markdown_text_escape.hpp"
#include "convert/pdf/pdf_char_classes.hpp"
#include "convert/pdf/pdf_kept_hyphens.hpp"
#include "convert/pdf/pdf_labels.hpp"
#include "convert/pdf/pdf_list_items.hpp"
#include "util/utf8.hpp"

namespace ostrel::convert {

namespace {

// A page that has this many sized characters of its own may be set in a larger body size than the
// document's.
constexpr std::uint64_t kOwnBodySizeChars = 200;

// A column read as running text is taken as wide from this many body line sizes on: it was found
// as a column of text lines (pdf_columns.hpp), which the page's own test for a wide column, made
// for a whole page of one column, would take a column of a two-column paper to be too narrow for.
constexpr float kWideColumnSizes = 12.0f;

// Where the body text of one column of the page runs (column 0: the lines across the page, which
// are all of a page without columns).
struct ColumnMeasures {
    float left = 0;
    float right = 0;
    bool wide = false;
};

struct PageMeasures {
    float body_size = 0;
    float line_height_median = 0;
    // The median white between a line and the next, and how much more of it sets a line apart
    // from the one above: a list item's own lines follow it closely, the paragraph after it
    // stands apart as the items stand from each other.
    float line_gap_median = 0;
    std::vector<ColumnMeasures> columns; // by TextLine::column
};

const char* heading_prefix(const TextLine& line, float body_size)
{
    if (!(body_size > 0.0f) || !(line.font_size > 0.0f))
        return nullptr;
    const float ratio = line.font_size / body_size;
    if (ratio >= 1.3f)
        return "## ";
    if (ratio >= 1.15f)
        return "### ";
    return nullptr;
}

PageMeasures measure_page(const PdfPageLayout& page, float document_median)
{
    PageMeasures measures;
    measures.body_size = document_median;
    if (page.sizes.count() >= kOwnBodySizeChars)
        measures.body_size = std::max(document_median, page.sizes.median());

    std::vector<float> heights;
    for (const TextLine& line : page.lines)
        heights.push_back(line.top - line.bottom);
    measures.line_height_median = median_of(heights);
    std::vector<float> gaps;
    for (std::size_t i = 1; i < page.lines.size(); ++i)
        gaps.push_back(page.lines[i - 1].bottom - page.lines[i].top);
    measures.line_gap_median = median_of(gaps);

    std::uint16_t column_count = 1;
    for (const TextLine& line : page.lines)
        column_count = std::max<std::uint16_t>(column_count, line.column + 1);
    measures.columns.resize(column_count);
    std::vector<float> ends;
    std::vector<float> sizes;
    for (std::uint16_t column = 0; column < column_count; ++column) {
        ColumnMeasures& measured = measures.columns[column];
        ends.clear();
        sizes.clear();
        bool first = true;
        for (const TextLine& line : page.lines) {
            if (line.column != column || line.tabular || heading_prefix(line, measures.body_size) != nullptr)
                continue;
            measured.left = first ? line.start_x : std::min(measured.left, line.start_x);
            first = false;
            ends.push_back(line.end_x);
            sizes.push_back(line.font_size);
        }
        if (ends.empty())
            continue;
        std::sort(ends.begin(), ends.end(), [](float a, float b) { return std::less<float>()(a, b); });
        measured.right = ends.size() < 10 ? ends.back() : ends[ends.size() - 2];
        const float body_line_size = median_of(sizes);
        const float wide_sizes = column == 0 ? 25.0f : kWideColumnSizes;
        measured.wide = body_line_size > 0.0f && measured.right - measured.left >= wide_sizes * body_line_size;
    }
    return measures;
}

bool is_closing_mark(char32_t c)
{
    return std::u32string_view(U"\"')]\u2019\u201D\u00BB\u203A").find(c) != std::u32string_view::npos;
}

bool is_opening_mark(char32_t c)
{
    return std::u32string_view(U"\"'([\u201C\u201E\u00AB\u2018").find(c) != std::u32string_view::npos;
}

bool ends_sentence(char32_t c) { return c == U'.' || c == U'!' || c == U'?' || c == U'\u2026'; }

// After a sentence end, only a line that begins in lower case continues the sentence.
bool continues_sentence(const TextLine& previous, const TextLine& current)
{
    // The previous line's last character before its closing marks, and the current line's first
    // after its opening marks, read straight from the UTF-8 (invalid bytes as U+FFFD).
    const auto point_at = [](std::string_view text, std::size_t& at) {
        const auto decoded = utf8::decode_at(text, at);
        at += decoded.length;
        return decoded.valid ? decoded.code_point : U'\uFFFD';
    };
    bool found = false;
    char32_t last = 0;
    // Read from the end while the bytes are ASCII, each a character of its own; the rest of the
    // line is read from its start only when a closing mark stands right after a non-ASCII byte.
    std::size_t end = previous.text.size();
    while (end > 0 && static_cast<unsigned char>(previous.text[end - 1]) < 0x80 &&
           is_closing_mark(static_cast<char32_t>(previous.text[end - 1])))
        --end;
    if (end > 0 && static_cast<unsigned char>(previous.text[end - 1]) < 0x80) {
        found = true;
        last = static_cast<char32_t>(previous.text[end - 1]);
    } else {
        for (std::size_t at = 0; at < end;) {
            const char32_t c = point_at(previous.text, at);
            if (!is_closing_mark(c)) {
                found = true;
                last = c;
            }
        }
    }
    if (!found || !ends_sentence(last))
        return true;
    for (std::size_t at = 0; at < current.text.size();) {
        const char32_t c = point_at(current.text, at);
        if (!is_opening_mark(c))
            return (c >= U'a' && c <= U'z') || pdf_chars::is_lowercase(c);
    }
    return false;
}

bool joins(const TextLine& p, const TextLine& c, const PageMeasures& measures)
{
    // Lines of two columns are never joined: each column's text goes on in itself.
    if (p.column != c.column)
        return false;
    const ColumnMeasures& page = measures.columns[c.column];
    const float s = std::max(p.font_size, c.font_size);
    if (!page.wide || !(s > 0.0f) || p.tabular || c.tabular)
        return false;
    if (!(std::fabs(p.font_size - c.font_size) <= 0.05f * s))
        return false;
    if (!p.text.empty() && (p.text.back() == ':' || p.text.back() == ';'))
        return false;
    // The measures first, the text after: every condition must hold, and reading the text costs more.
    const float column_width = page.right - page.left;
    if (!(p.end_x - p.start_x >= 0.6f * column_width))
        return false;
    if (!(p.start_x - page.left <= 6.0f * s))
        return false;
    if (!(0.25f * s + p.end_x + c.first_word_width > page.right))
        return false;
    // The indent allowed after a numbered item (6 font sizes) is the larger one.
    if (!(c.start_x - p.start_x <= 6.0f * s))
        return false;
    if (starts_numbered_item(c.text))
        return false;
    if (!continues_sentence(p, c))
        return false;
    const float k = starts_numbered_item(p.text) ? 6.0f : 1.0f;
    return c.start_x - p.start_x <= k * s;
}

void remove_last_char(std::string& out)
{
    if (out.empty())
        return;
    out.erase(utf8::floor_char_boundary(out, out.size() - 1));
    // A backslash written to escape the character goes with it (an odd run of them ends in one).
    std::size_t backslashes = 0;
    while (backslashes < out.size() && out[out.size() - 1 - backslashes] == '\\')
        ++backslashes;
    if (backslashes % 2 == 1)
        out.pop_back();
}

// Markers within half a font size of each other stand at one indent.
float list_tolerance(const TextLine& line) { return 0.5f * std::max(line.font_size, 1.0f); }

// A line's words are the page's own text: written so that none of them reads as Markdown.
void write_line_text(std::string& out, std::string_view text) { append_markdown_text(out, text); }

void write_picture(std::string& out, const PdfPagePicture& picture)
{
    if (!out.empty())
        out += "\n\n";
    out += picture.markdown;
}

// The separator before a line that is neither a heading nor a list item nor after either, by the
// table of cases: a hyphen removed, a blank line, a space or a line feed. Lines of a table keep
// their line breaks in the rendered text too (two blanks before the line feed, as Markdown writes a
// hard break), and a table stands apart from the text around it.
void write_text_separator(std::string& out, const TextLine& previous, const TextLine& line, bool paragraph_gap,
                          const PageMeasures& measures)
{
    // A table's row holds its cells side by side: a hyphen at its end breaks a cell's word, whose
    // rest stands in the next row's line among the other cells, so the rows stay as they are.
    const bool rows = previous.tabular || line.tabular;
    if (previous.keeps_hyphen && !rows) {
        // A compound's own hyphen: the word goes on after it.
    } else if (previous.ends_with_hyphen && !rows) {
        remove_last_char(out);
    } else if (paragraph_gap || (previous.column != line.column && !previous.text.empty() &&
                                   ends_sentence(static_cast<unsigned char>(previous.text.back())))) {
        // A column that ends its last sentence ends its paragraph: the next column, a text box of
        // its own, starts another.
        out += "\n\n";
    } else if (joins(previous, line, measures)) {
        out += ' ';
    } else if (previous.tabular && line.tabular) {
        out += "  \n";
    } else if (previous.tabular || line.tabular) {
        out += "\n\n";
    } else {
        out += '\n';
    }
}

// Writes the page's Markdown into `out`, emptied first (its buffer is reused from page to page).
void write_page(PdfPageLayout& page, float document_median, std::string& out)
{
    const PageMeasures measures = measure_page(page, document_median);
    std::stable_sort(page.pictures.begin(), page.pictures.end(),
                     [](const PdfPagePicture& a, const PdfPagePicture& b) { return a.y > b.y; });
    out.clear();
    std::size_t next_picture = 0;
    const TextLine* previous = nullptr;
    const char* previous_prefix = nullptr;
    PdfListLevels list;
    std::vector<ListLine> list_lines;
    list_lines.reserve(page.lines.size());
    for (const TextLine& line : page.lines)
        list_lines.push_back(ListLine{line.text, line.start_x, list_tolerance(line),
                                      heading_prefix(line, measures.body_size) != nullptr});
    const std::vector<std::optional<NumberedItem>> numbered = find_numbered_items(list_lines);
    std::string marker;
    for (std::size_t index = 0; index < page.lines.size(); ++index) {
        const TextLine& line = page.lines[index];
        bool pictures_written = false;
        while (next_picture < page.pictures.size() && page.pictures[next_picture].y >= line.top) {
            write_picture(out, page.pictures[next_picture++]);
            pictures_written = true;
        }
        const char* prefix = heading_prefix(line, measures.body_size);
        const bool paragraph_gap = previous != nullptr && measures.line_height_median > 0.0f &&
                                   previous->bottom - line.top > 1.6f * measures.line_height_median;
        std::optional<std::string_view> item;
        if (numbered[index]) {
            item = numbered[index]->text;
            marker = numbered[index]->marker;
        } else if (prefix == nullptr) {
            item = bulleted_text(line.text);
            marker = "- ";
        }
        const float tolerance = list_tolerance(line);
        if (item) {
            // A list item: its own line, after a blank line when a list starts here. The items of
            // one list may stand apart by more than the lines of a paragraph do.
            const bool in_list = list.open() && !pictures_written && (!paragraph_gap || numbered[index]);
            if (!in_list)
                list.close();
            const std::size_t indent = list.indent_of_marker(line.start_x, line.second_word_x, tolerance, marker.size());
            if (!out.empty())
                out += in_list ? "\n" : "\n\n";
            out.append(indent, ' ');
            out += marker;
            write_line_text(out, *item);
            previous = &line;
            previous_prefix = nullptr;
            continue;
        }
        const bool close_below = previous != nullptr && previous->bottom - line.top <=
                                                             measures.line_gap_median + 0.2f * measures.line_height_median;
        if (list.open() && (prefix != nullptr || pictures_written || paragraph_gap || !close_below ||
                            !list.continues_item(line.start_x, tolerance))) {
            // The list ends: what follows is a paragraph of its own, not the last item's text.
            list.close();
            if (!pictures_written) {
                out += "\n\n";
                if (prefix != nullptr)
                    out += prefix;
                write_line_text(out, line.text);
                previous = &line;
                previous_prefix = prefix;
                continue;
            }
        }
        if (pictures_written) {
            out += "\n\n";
            if (prefix != nullptr)
                out += prefix;
        } else if (previous == nullptr) {
            if (prefix != nullptr)
                out += prefix;
        } else if (prefix != nullptr) {
            const bool same_heading = previous_prefix != nullptr && std::string_view(previous_prefix) == prefix;
            if (same_heading && !paragraph_gap && previous->ends_with_hyphen) {
                // A compound's own hyphen stays, and the word goes on after it.
                if (!previous->keeps_hyphen)
                    remove_last_char(out);
            } else if (same_heading && !paragraph_gap) {
                out += ' ';
            } else {
                out += "\n\n";
                out += prefix;
            }
        } else if (previous_prefix != nullptr) {
            out += "\n\n";
        } else if (list.open()) {
            // The text of a list item that goes on over more lines.
            const std::size_t length = out.size();
            write_text_separator(out, *previous, line, false, measures);
            if (out.size() == length + 1 && out.back() == '\n')
                out.append(list.item_text_indent(), ' ');
        } else {
            write_text_separator(out, *previous, line, paragraph_gap, measures);
        }
        write_line_text(out, line.text);
        previous = &line;
        previous_prefix = prefix;
    }
    while (next_picture < page.pictures.size())
        write_picture(out, page.pictures[next_picture++]);
}

// An upper bound of the Markdown's length (its lines, pictures and separators), so the text is
// written into one buffer of its size rather than copied every time it grows.
std::size_t markdown_size_bound(const std::vector<PdfPageLayout>& pages)
{
    std::size_t bound = 0;
    for (const PdfPageLayout& page : pages) {
        bound += 2;
        for (const TextLine& line : page.lines)
            bound += line.text.size() + 6; // a separator and a heading prefix at most
        for (const PdfPagePicture& picture : page.pictures)
            bound += picture.markdown.size() + 2;
    }
    return bound;
}

} // namespace

std::string pdf_layouts_to_markdown(std::vector<PdfPageLayout> pages, const FontSizeTally& document_sizes)
{
    const float document_median = document_sizes.median();
    mark_kept_hyphens(pages);
    std::string markdown;
    markdown.reserve(markdown_size_bound(pages));
    std::string text;
    for (PdfPageLayout& page : pages) {
        write_page(page, document_median, text);
        page = PdfPageLayout{};
        if (text.empty())
            continue;
        if (!markdown.empty())
            markdown += "\n\n";
        markdown += text;
    }
    return markdown;
}

std::string pdf_pages_to_markdown(std::vector<PdfPageText> pages)
{
    std::vector<PdfPageLayout> layouts;
    FontSizeTally document_sizes;
    layouts.reserve(pages.size());
    PdfLayoutScratch scratch;
    PdfLineTexts line_texts;
    for (PdfPageText& page : pages) {
        PdfPageLayout layout = lay_out_page(page.chars, scratch, line_texts);
        page.chars = {};
        layout.pictures = std::move(page.pictures);
        document_sizes.add(layout.sizes);
        layouts.push_back(std::move(layout));
    }
    return pdf_layouts_to_markdown(std::move(layouts), document_sizes);
}

} // namespace ostrel::convert

#include "convert/odt/odt_markdown_walk.hpp"

#include <algorithm>

#include "convert/conversion_result.hpp"
#include "convert/markdown_footnotes.hpp"
#include "convert/markdown_text_escape.hpp"
#include "convert/odt/odt_attributes.hpp"
#include "convert/office_xml/office_text.hpp"
#include "util/counted_words.hpp"
#include "util/white_space.hpp"

namespace ostrel::convert {

namespace {

constexpr std::string_view kObjectComment = "<!-- [image omitted] -->";

// Runs of two or more spaces (U+0020 only) as one.
std::string collapse_spaces(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char letter : text) {
        if (letter == ' ' && !out.empty() && out.back() == ' ')
            continue;
        out += letter;
    }
    return out;
}

// A table inside a cell as one text: each row's non-empty cells joined by blanks, the rows that
// have any joined by " / ".
std::string flattened_table(const TableRows& rows)
{
    std::string flat;
    for (const auto& row : rows) {
        std::string line;
        for (const auto& cell : row) {
            const std::string_view text = trim_white_space(cell);
            if (text.empty())
                continue;
            if (!line.empty())
                line += ' ';
            line += text;
        }
        if (line.empty())
            continue;
        if (!flat.empty())
            flat += " / ";
        flat += line;
    }
    return std::string(trim_white_space(flat));
}


// What follows text that an element starts or ends: a blank, a line's end, a link's bracket, or
// (for the many that write nothing) not known.
char follower_of(std::string_view name, bool starts)
{
    if (name == "s")
        return ' ';
    if (name == "tab")
        return '\t';
    if (name == "a")
        return starts ? '[' : ']';
    static constexpr std::string_view kBlockEdges[] = {"p", "h", "line-break", "list", "list-item", "list-header", "table",
                                                       "table-row", "table-cell", "covered-table-cell", "note"};
    for (const std::string_view edge : kBlockEdges)
        if (name == edge)
            return kLineEdge;
    return kUnknownNeighbour;
}

} // namespace

// The text gathered since the last element is escaped into the run text, now that what follows it
// is known. A heading's words come after its marks and a cell's stand inside its row: neither
// begins a line.
void OdtMarkdownWalk::flush_literal(std::string_view next_element, bool starts)
{
    if (m_literal_from == std::string::npos)
        return;
    const bool may_start_line = !in_cell() && (m_blocks.empty() || !m_blocks.back().heading);
    escape_markdown_tail(m_run_text, m_literal_from, follower_of(next_element, starts), may_start_line);
    m_literal_from = std::string::npos;
}

// Deletion records and comments are read past whole: the document reads as if every change had
// been accepted, and a comment is no part of the text. True when the element is skipped.
bool OdtMarkdownWalk::skipped_start(std::string_view name)
{
    if (m_skip_depth > 0) {
        ++m_skip_depth;
        if (name == "changed-region")
            m_tracked_changes = true;
        return true;
    }
    if (name == "tracked-changes" || name == "annotation") {
        if (name == "annotation")
            ++m_comments;
        m_skip_depth = 1;
        return true;
    }
    return false;
}

void OdtMarkdownWalk::start(std::string_view name, XmlReader& reader)
{
    if (name == "list-style" || name.starts_with("list-level-style-")) {
        m_list_styles.start(name, reader); // the automatic styles, before the body
        return;
    }
    if (name == "span" && m_skip_depth == 0)
        return; // a change of character style: the text goes on
    if (m_skip_depth == 0)
        flush_literal(name, true);
    if (skipped_start(name))
        return;
    if (note_start(name)) {
        if (name == "image")
            place_note_picture(reader);
        return;
    }
    if (name == "text-box") {
        start_text_box();
        return;
    }
    if (start_shared(name, reader)) {
        if (name == "table-cell" && !m_tables.empty())
            m_tables.back().covered_by_span = 0;
        return;
    }
    if (name == "list") {
        start_list(reader);
    } else if (name == "list-item" || name == "list-header") {
        start_item(name, reader);
    } else if (name == "a") {
        m_links.push_back(OpenLink{m_run_text.size(), markdown_link_destination(attribute_value(reader, "href").value_or(""))});
    } else if (name == "table") {
        open_table();
    } else if (name == "table-row") {
        if (!m_tables.empty())
            m_tables.back().current_row.clear();
    } else if (name == "covered-table-cell") {
        if (m_tables.empty())
            return;
        OdtMarkdownTable& table = m_tables.back();
        m_run_text.clear();
        table.cell_text.clear();
        table.repeat = column_count_from(attribute_value(reader, "number-columns-repeated"));
        table.in_cell = true; // its text is gathered and dropped
    } else if (name == "image") {
        place_picture(reader);
    } else if (name == "object") {
        ++m_embedded_objects;
        m_run_text += kObjectComment;
    }
    // Every other element (spans, frames, fields...) has no action; its text still lands in the
    // gathered text.
}

void OdtMarkdownWalk::end(std::string_view name)
{
    if (name == "list-style") {
        m_list_styles.end(name);
        return;
    }
    if (m_skip_depth > 0) {
        --m_skip_depth;
        return;
    }
    if (name == "span")
        return;
    flush_literal(name, false);
    if (note_end(name) || end_shared(name))
        return;
    if (name == "text-box") {
        end_text_box();
        return;
    }
    if (name == "list") {
        end_list();
    } else if (name == "list-item" || name == "list-header") {
        end_list_item();
    } else if (name == "a") {
        end_link();
    } else if (name == "table") {
        end_table();
    } else if (name == "table-row") {
        if (m_tables.empty())
            return;
        OdtMarkdownTable& table = m_tables.back();
        table.rows.push_back(std::move(table.current_row));
        table.current_row.clear();
        table.covered_by_span = 0;
    } else if (name == "table-cell") {
        if (!m_tables.empty())
            end_cell();
    } else if (name == "covered-table-cell") {
        if (!m_tables.empty())
            end_covered_cell();
    }
}

// Inside a note only its paragraphs' text is gathered, for the note; true when the element was
// the note's (or the note itself).
bool OdtMarkdownWalk::note_start(std::string_view name)
{
    if (name == "note") {
        if (m_in_note)
            return true;
        m_in_note = true;
        m_text_before_note = std::move(m_run_text);
        m_run_text.clear();
        m_note_text.clear();
        return true;
    }
    if (!m_in_note)
        return false;
    if (name == "note-citation") {
        m_in_citation = true;
    } else if (name == "p" || name == "h") {
        append_spaced(m_note_text, m_run_text);
        m_run_text.clear();
    } else if (name == "s" || name == "tab" || name == "line-break") {
        m_run_text += ' ';
    } else if (name == "object") {
        ++m_embedded_objects;
        m_run_text += kObjectComment;
    }
    return true;
}

// A picture in a note goes through the picture steps like one in the body; its reference (or
// the comment of a picture left out) stands in the note's text where the picture stood.
void OdtMarkdownWalk::place_note_picture(XmlReader& reader)
{
    const ImagePlacement placement = picture_placement(attribute_value(reader, "href"));
    if (!m_run_text.empty() && m_run_text.back() != ' ')
        m_run_text += ' ';
    if (const auto* stored = std::get_if<placement::Stored>(&placement))
        m_run_text += image_markdown_link("", stored->name);
    else
        m_run_text += image_omitted_comment(placement);
    m_run_text += ' ';
}

// A text box inside a plain paragraph (outside lists and tables) is written after that
// paragraph's text, as its own blocks: the paragraph's text so far waits while the box is read.
void OdtMarkdownWalk::start_text_box()
{
    OpenTextBox box;
    if (!m_blocks.empty() && !in_cell() && m_items.empty() && m_links.empty()) {
        box.run_text = std::move(m_run_text);
        box.pending_images = std::move(m_pending_images);
        box.pending_boxes = std::move(m_pending_boxes);
        box.markdown_start = m_markdown.size();
        box.moved = true;
        m_run_text.clear();
        m_pending_images.clear();
        m_pending_boxes.clear();
    }
    m_text_boxes.push_back(std::move(box));
}

void OdtMarkdownWalk::end_text_box()
{
    if (m_text_boxes.empty())
        return;
    OpenTextBox box = std::move(m_text_boxes.back());
    m_text_boxes.pop_back();
    if (!box.moved)
        return;
    flush_pending_images();
    const std::size_t start = std::min(box.markdown_start, m_markdown.size());
    std::string written(trim_white_space(std::string_view(m_markdown).substr(start)));
    m_markdown.resize(start);
    m_run_text = std::move(box.run_text);
    m_pending_images = std::move(box.pending_images);
    m_pending_boxes = std::move(box.pending_boxes);
    if (!written.empty())
        m_pending_boxes.push_back(std::move(written));
}

bool OdtMarkdownWalk::note_end(std::string_view name)
{
    if (!m_in_note)
        return false;
    if (name == "note-citation") {
        m_in_citation = false;
    } else if (name == "p" || name == "h") {
        append_spaced(m_note_text, m_run_text);
        m_run_text.clear();
    } else if (name == "note") {
        append_spaced(m_note_text, m_run_text);
        m_notes.push_back(collapse_spaces(m_note_text));
        m_note_text.clear();
        m_run_text = std::move(m_text_before_note);
        m_run_text += str_cat("[^", m_notes.size(), "]");
        m_in_note = false;
        m_in_citation = false;
    }
    return true;
}

// The link's text as a Markdown link, when its target is an address it may keep.
void OdtMarkdownWalk::end_link()
{
    if (m_links.empty())
        return;
    const OpenLink link = std::move(m_links.back());
    m_links.pop_back();
    if (!link.destination || link.start > m_run_text.size())
        return;
    const std::string piece = m_run_text.substr(link.start);
    const std::string_view trimmed = trim_white_space(piece);
    if (trimmed.empty())
        return;
    const std::size_t lead = static_cast<std::size_t>(trimmed.data() - piece.data());
    m_run_text.resize(link.start);
    m_run_text += piece.substr(0, lead);
    m_run_text += '[';
    for (const char letter : trimmed) {
        if (letter == ']')
            m_run_text += '\\';
        m_run_text += letter;
    }
    m_run_text += "](";
    m_run_text += *link.destination;
    m_run_text += ')';
    m_run_text += piece.substr(lead + trimmed.size());
}

void OdtMarkdownWalk::end_paragraph()
{
    const std::string text = m_pending_images.empty() ? m_run_text : collapse_spaces(m_run_text);
    const std::string_view trimmed = trim_white_space(text);
    if (in_cell()) {
        std::string& cell_text = m_tables.back().cell_text;
        append_spaced(cell_text, trimmed);
        for (const auto& reference : m_pending_images) {
            const std::string_view piece = trim_white_space(reference);
            if (piece.empty())
                continue;
            if (!cell_text.empty())
                cell_text += ' ';
            cell_text += piece;
        }
        m_pending_images.clear();
    } else if (!m_items.empty()) {
        append_spaced(m_items.back().text, trimmed); // the pictures stay pending until the item ends
    } else {
        if (!trimmed.empty()) {
            m_markdown += trimmed;
            m_markdown += "\n\n";
        }
        flush_pending_images();
    }
    m_run_text.clear();
}

void OdtMarkdownWalk::end_heading(std::optional<std::uint8_t> level)
{
    const std::string text(trim_white_space(m_run_text));
    m_run_text.clear();
    if (text.empty()) {
        if (!in_cell())
            flush_pending_images();
        return;
    }
    if (in_cell()) {
        append_spaced(m_tables.back().cell_text, text);
        return;
    }
    m_markdown.append(level.value_or(1), '#');
    m_markdown += ' ';
    m_markdown += text;
    m_markdown += "\n\n";
    flush_pending_images();
}

void OdtMarkdownWalk::start_list(XmlReader& reader)
{
    write_open_block_so_far();
    // The text of the item this list is nested in comes before the inner items.
    if (!m_items.empty() && !in_cell()) {
        write_item(m_items.back());
        m_items.back().text.clear();
    }
    std::optional<std::string> style = attribute_value(reader, "style-name");
    if (!style && !m_list_style_names.empty())
        style = m_list_style_names.back(); // a nested list without a style of its own is its list's
    if (m_list_depth == 0)
        m_list_numbers.begin_list(style, attribute_value(reader, "id"),
                                  attribute_value(reader, "continue-numbering") == "true",
                                  attribute_value(reader, "continue-list"));
    m_list_style_names.push_back(std::move(style));
    ++m_list_depth;
}

void OdtMarkdownWalk::end_list()
{
    if (m_list_depth == 0)
        return;
    --m_list_depth;
    m_list_style_names.pop_back();
    if (m_list_depth > 0)
        return;
    m_list_numbers.end_list();
    if (!m_markdown.ends_with("\n\n"))
        m_markdown += '\n';
}

void OdtMarkdownWalk::start_item(std::string_view name, XmlReader& reader)
{
    m_run_text.clear();
    OpenItem item;
    item.header = name == "list-header";
    if (const auto start_value = attribute_value(reader, "start-value"))
        item.start_value = parse_u32_value(*start_value);
    item.indent = m_items.empty() ? 0 : m_items.back().content_column;
    item.content_column = item.indent + 2;
    m_items.push_back(std::move(item));
}

// Every item counts, in order: one whose text is empty when a list nested in it begins, or when it
// ends, too.
const OdtItemMarker& OdtMarkdownWalk::marker_of(OpenItem& item)
{
    if (!item.marker)
        item.marker = item.header ? OdtItemMarker{}
                                  : m_list_numbers.next(m_list_style_names.empty() ? std::nullopt : m_list_style_names.back(),
                                                        m_list_depth, item.start_value);
    return *item.marker;
}

// An item's text after a list nested in it is a paragraph of the item when the item has a number
// (a second marker would read as one more number); a bulleted item's is written as one more item.
void OdtMarkdownWalk::write_item(OpenItem& item)
{
    const OdtItemMarker& marker = marker_of(item);
    if (item.text.empty())
        return;
    const bool numbered = marker.ordered || marker.label;
    if (item.written && numbered) {
        m_markdown += '\n';
        m_markdown.append(item.content_column, ' ');
        m_markdown += item.text;
        m_markdown += "\n\n";
        return;
    }
    std::string prefix = marker.ordered ? *marker.ordered + " " : "- ";
    if (marker.label)
        prefix += *marker.label + " ";
    item.written = true;
    m_markdown.append(item.indent, ' ');
    m_markdown += prefix;
    m_markdown += item.text;
    m_markdown += '\n';
    item.content_column = item.indent + (marker.ordered ? prefix.size() : 2);
}

void OdtMarkdownWalk::end_list_item()
{
    if (m_items.empty())
        return;
    append_spaced(m_items.back().text, m_run_text);
    write_item(m_items.back());
    m_items.pop_back();
    m_run_text.clear();
    if (!m_pending_images.empty()) {
        m_markdown += '\n';
        flush_pending_images();
    }
}

void OdtMarkdownWalk::end_table()
{
    std::optional<OdtMarkdownTable> table = close_table();
    if (!table)
        return;
    if (in_cell()) {
        m_tables_flattened = true;
        append_spaced(m_tables.back().cell_text, flattened_table(table->rows));
        return;
    }
    m_markdown += render_markdown_table(table->rows);
    m_markdown += '\n';
}

void OdtMarkdownWalk::end_cell()
{
    OdtMarkdownTable& table = m_tables.back();
    append_spaced(table.cell_text, m_run_text);
    const std::string text(trim_white_space(table.cell_text));
    // The empty cells after a spanning cell stand in for the covered cells, so the columns after
    // it stay in place.
    bool row_full = false;
    for (std::uint32_t copy = 0; copy < table.repeat && !row_full; ++copy) {
        row_full = !add_cell(table.current_row, text);
        for (std::uint32_t extra = 1; extra < table.span && !row_full; ++extra)
            row_full = !add_cell(table.current_row, "");
    }
    m_run_text.clear();
    table.cell_text.clear();
    table.in_cell = false;
    table.covered_by_span = table.span > 1 ? static_cast<std::uint64_t>(table.span - 1) * table.repeat : 0;
}

// A covered cell: empty, unless the spanning cell before it already wrote an empty cell for it.
void OdtMarkdownWalk::end_covered_cell()
{
    OdtMarkdownTable& table = m_tables.back();
    for (std::uint32_t copy = 0; copy < table.repeat; ++copy) {
        if (table.covered_by_span > 0) {
            --table.covered_by_span;
            continue;
        }
        if (!add_cell(table.current_row, ""))
            break;
    }
    m_run_text.clear();
    table.cell_text.clear();
    table.in_cell = false;
}

// False, and the cut noted, when the row already holds the most cells a row may have.
bool OdtMarkdownWalk::add_cell(std::vector<std::string>& row, std::string_view text)
{
    if (row.size() >= kMaxRowCells) {
        m_rows_cut = true;
        return false;
    }
    row.emplace_back(text);
    return true;
}

void OdtMarkdownWalk::place_picture(XmlReader& reader)
{
    const ImagePlacement placement = picture_placement(attribute_value(reader, "href"));
    if (const auto* stored = std::get_if<placement::Stored>(&placement))
        m_pending_images.push_back(image_markdown_link("", stored->name));
    else
        m_run_text += image_omitted_comment(placement);
}

ImagePlacement OdtMarkdownWalk::picture_placement(std::optional<std::string> href)
{
    if (!href)
        return detect_image_read_result(m_collector, ImageReadFailed{}, std::nullopt);
    if (href->find("://") != std::string::npos || (href->size() >= 5 && href->starts_with("data:"))) {
        ++m_collector.linked;
        return placement::Linked{};
    }
    std::string_view entry = *href;
    while (entry.starts_with("./"))
        entry.remove_prefix(2);
    while (entry.starts_with('/'))
        entry.remove_prefix(1);
    if (const auto cached = m_picture_cache.find(entry); cached != m_picture_cache.end())
        return cached->second;
    if (auto picture = m_read_ahead ? m_read_ahead->take(entry) : std::nullopt) {
        ImagePlacement placement = place_read_ahead_picture(m_collector, std::move(*picture), entry);
        m_picture_cache.emplace(std::string(entry), placement);
        return placement;
    }
    ImageReadResult read_result = ImageReadFailed{};
    if (m_package.has_entry(entry)) {
        if (auto bytes = read_zip_entry_limited(m_package.open_entry(entry), kMaxImageBytes))
            read_result = std::move(*bytes);
        else
            read_result = ImageOverSizeLimit{};
    }
    ImagePlacement placement = detect_image_read_result(m_collector, std::move(read_result), entry);
    m_picture_cache.emplace(std::string(entry), placement);
    return placement;
}

void OdtMarkdownWalk::flush_pending_images()
{
    for (const auto& reference : m_pending_images) {
        m_markdown += reference;
        m_markdown += "\n\n";
    }
    m_pending_images.clear();
    for (const auto& box : m_pending_boxes) {
        m_markdown += box;
        m_markdown += "\n\n";
    }
    m_pending_boxes.clear();
}

std::string OdtMarkdownWalk::finish_markdown()
{
    flush_pending_images();
    if (m_embedded_objects != 0)
        m_collector.notes.push_back(embedded_objects_note(m_embedded_objects));
    // Trimmed in place: the Markdown of a large document is not copied once more.
    const std::string_view trimmed = trim_white_space(m_markdown);
    const std::size_t start = static_cast<std::size_t>(trimmed.data() - m_markdown.data());
    m_markdown.resize(start + trimmed.size());
    m_markdown.erase(0, start);
    if (!m_notes.empty()) {
        m_markdown += "\n\n";
        m_markdown += footnote_definition_lines(m_notes);
    }
    return std::move(m_markdown);
}

std::vector<std::string> OdtMarkdownWalk::warnings() const
{
    std::vector<std::string> warnings = image_summary_notes(m_collector);
    if (m_tracked_changes)
        warnings.emplace_back(kTrackedChangesWarning);
    if (m_comments == 1)
        warnings.emplace_back("The document has 1 comment; it was not carried over");
    else if (m_comments > 1)
        warnings.emplace_back(str_cat("The document has ", m_comments, " comments; they were not carried over"));
    if (m_rows_cut)
        warnings.emplace_back(kRowCellsWarning);
    if (m_tables_flattened)
        warnings.emplace_back("Nested tables were flattened into the text of their cell");
    return warnings;
}

} // namespace ostrel::convert

/*
 * Drives the XML events of one part into a DocxWalker and turns finished paragraphs, links, notes
 * and formulas into output. walk_docx_part hands each event to the skip counter while content is
 * being skipped, else to the open formula, else to the element handlers. Start handlers open state
 * that the end handlers close, and end_paragraph decides whether a paragraph goes to the paragraph
 * around it, the open table cell or the block list. The notes parts have to be walked before the
 * body, because a reference gets a number only when its note's text is already stored.
 */
#include "convert/docx/docx_walker.hpp"

#include "convert/markdown_text_escape.hpp"
#include "convert/office_xml/office_text.hpp"
#include "convert/office_xml/xml_reader.hpp"
#include "util/log.hpp"
#include "util/white_space.hpp"

namespace ostrel::convert {

namespace {

// How many events pass between two looks at the cancel flag.
constexpr std::uint32_t kEventsPerCancelCheck = 4096;

// "ins" and "moveTo" only mark the part as changed and their content is read as usual; "del" and
// "moveFrom" are also in is_skipped, so their content is dropped.
bool starts_tracked_change(std::string_view name)
{
    return name == "ins" || name == "del" || name == "moveTo" || name == "moveFrom" ||
           (name.size() >= 6 && name.ends_with("Change"));
}

// Fallback is here because it repeats, for older readers, what the other branch of the alternate
// content holds; reading both would double the text.
bool is_skipped(std::string_view name)
{
    static const std::string_view kSkipped[] = {"del", "moveFrom", "Fallback", "pPrChange", "rPrChange", "tcPrChange",
                                                "trPrChange", "tblPrChange", "sectPrChange", "tblGridChange",
                                                "numberingChange"};
    for (std::string_view skipped : kSkipped)
        if (name == skipped)
            return true;
    return false;
}

// Each line trimmed at its end, then the whole trimmed.
std::string tidy_lines(std::string_view text)
{
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        const std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (start != 0)
            out += '\n';
        out += trim_end_white_space(line);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return std::string(trim_white_space(out));
}

// The pieces between single blanks that are not empty, joined by one blank.
std::string collapse_blanks(std::string_view text)
{
    std::string out;
    std::size_t start = 0;
    // Only the space character separates pieces; line breaks and tabs stay inside them, so "a  b\n
    // c" becomes "a b\n c".
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start) {
            if (!out.empty())
                out += ' ';
            out += text.substr(start, end - start);
        }
        start = end + 1;
    }
    return out;
}

// Folds the blocks from index `from` on into one line of text, since a note is stored as a single
// string. Block kinds, levels and list item markers are not carried over.
std::string note_text_of(const std::vector<DocxBlock>& blocks, std::size_t from)
{
    std::string text;
    for (std::size_t idx = from; idx < blocks.size(); ++idx) {
        const DocxBlock& block = blocks[idx];
        const std::string piece = block.kind == DocxBlock::Kind::Table ? flatten_table_rows(block.rows) : block.text;
        if (piece.empty())
            continue;
        if (!text.empty())
            text += ' ';
        text += piece;
    }
    return text;
}

} // namespace

// The segment is not literal, so render_runs copies it without escaping: callers must pass
// finished Markdown. Its size counts towards text_bytes even if parts of it were counted before,
// as happens with a link's words, so the limit also bounds repeated copying.
void DocxWalker::append_plain_segment(std::string text)
{
    if (paragraphs.empty())
        return;
    text_bytes += text.size();
    paragraphs.back().segments.push_back(RunSegment{std::move(text), false, false});
}

void DocxWalker::on_text(std::string_view text)
{
    if (paragraphs.empty())
        return;
    text_bytes += text.size();
    // italic keeps its last value after a run ends, so it counts only while bold shows that a run
    // is open.
    paragraphs.back().segments.push_back(RunSegment{std::string(text), bold == 1, italic == 1 && bold != 2, true});
}

void DocxWalker::on_element_start(std::string_view name, XmlReader& reader)
{
    if (starts_tracked_change(name))
        tracked_changes = true;
    if (is_skipped(name)) {
        // The 1 stands for this element itself. walk_docx_part adds one for each nested start and
        // takes one off at each end, so reading resumes after the matching end.
        skip_depth = 1;
        return;
    }
    OpenParagraph* paragraph = paragraphs.empty() ? nullptr : &paragraphs.back();
    if (name == "b") {
        // Outside a run, as in the properties of the paragraph mark, the toggle must be ignored:
        // setting bold to 0 or 1 there would make inside_run() true with no run open.
        if (inside_run())
            bold = toggle_value(reader) ? 1 : 0;
    } else if (name == "i") {
        if (inside_run())
            italic = toggle_value(reader) ? 1 : 0;
    } else if (name == "r") {
        // Leaving the value 2 is what opens the run; each run starts plain and takes on only the
        // toggles found inside it.
        bold = 0;
        italic = 0;
    } else if (name == "t") {
        if (inside_run())
            in_text = true;
    } else if (name == "br") {
        if (inside_run())
            on_text("\n");
    } else if (name == "tab") {
        if (inside_run())
            on_text("\t");
    } else if (name == "noBreakHyphen") {
        if (inside_run())
            on_text("-");
    } else if (name == "p") {
        paragraphs.emplace_back();
    } else if (name == "pStyle") {
        if (paragraph != nullptr)
            paragraph->style_id = attribute_value(reader, "val");
    } else if (name == "numId") {
        if (paragraph != nullptr)
            paragraph->num_id = attribute_value(reader, "val");
    } else if (name == "ilvl") {
        if (paragraph != nullptr) {
            const auto value = attribute_value(reader, "val");
            paragraph->ilvl = value ? parse_u8_value(*value) : std::nullopt;
        }
    } else if (name == "hyperlink") {
        if (paragraph != nullptr) {
            const auto id = attribute_value(reader, "id");
            const auto url = id ? hyperlink_target(relationships, *id) : std::nullopt;
            paragraph->link = url ? OpenParagraph::Link::WithTarget : OpenParagraph::Link::WithoutTarget;
            paragraph->link_url = url.value_or("");
            // end_link takes every segment from this index on as the link's words, so the index
            // must be recorded before any of them is added.
            paragraph->link_start = paragraph->segments.size();
        }
    } else if (name == "footnoteReference" || name == "endnoteReference") {
        if (inside_run())
            note_reference(reader, name == "endnoteReference" ? 1 : 0);
    } else if (name == "footnote" || name == "endnote") {
        // In the body, elements of these names do not open a note.
        if (part_kind != DocxPartKind::Body)
            start_note(reader);
    } else if (name == "txbxContent") {
        // A text box sits inside a run of the outer paragraph. That run's state is saved, and the
        // box starts outside any run, so its paragraphs neither inherit the formatting nor disturb
        // what follows the box.
        format_stack.push_back(SavedFormat{bold, italic, in_text});
        bold = 2;
        in_text = false;
    } else if (name == "tbl") {
        start_table();
    } else if (name == "tr") {
        start_table_row();
    } else if (name == "tc") {
        start_table_cell();
    } else if (name == "gridSpan") {
        on_grid_span(reader);
    } else if (name == "vMerge") {
        on_vertical_merge(reader);
    } else if (name == "drawing" || name == "pict" || name == "object") {
        start_drawing();
    } else if (name == "docPr") {
        on_drawing_properties(reader);
    } else if (name == "blip" || name == "imagedata") {
        on_picture(reader);
    } else if (name == "oMathPara" || name == "oMath") {
        // From here on every element goes to the capture until this root ends, so an oMath inside
        // an oMathPara does not start a second formula.
        formula.emplace(std::string(name));
    }
}

void DocxWalker::on_element_end(std::string_view name)
{
    if (name == "t") {
        in_text = false;
    } else if (name == "r") {
        bold = 2;
        in_text = false;
    } else if (name == "p") {
        end_paragraph();
    } else if (name == "hyperlink") {
        end_link();
    } else if (name == "footnote" || name == "endnote") {
        end_note();
    } else if (name == "txbxContent") {
        if (!format_stack.empty()) {
            const SavedFormat saved = format_stack.back();
            format_stack.pop_back();
            bold = saved.bold;
            italic = saved.italic;
            in_text = saved.in_text;
        }
    } else if (name == "tc") {
        end_table_cell();
    } else if (name == "tr") {
        end_table_row();
    } else if (name == "tbl") {
        end_table();
    } else if (name == "drawing" || name == "pict" || name == "object") {
        end_drawing();
    }
}

void DocxWalker::end_paragraph()
{
    if (paragraphs.empty())
        return;
    // Taken off the stack first, so that below a non-empty stack means this paragraph lies in a
    // text box of another one.
    OpenParagraph paragraph = std::move(paragraphs.back());
    paragraphs.pop_back();

    std::optional<std::uint8_t> heading;
    if (paragraph.style_id)
        heading = heading_level_for_style(numbering, *paragraph.style_id);
    // A heading's words follow its marks and a cell's stand inside its row: neither begins a line.
    const bool starts_line = !heading && (!paragraphs.empty() || table_with_open_cell() == nullptr);
    std::string text = render_runs(paragraph.segments, starts_line);
    if (!paragraph.images.empty())
        text = collapse_blanks(text);
    text = tidy_lines(text);
    DirectNumbering direct;
    // A level counts only together with a numId of the paragraph itself.
    if (paragraph.num_id) {
        direct.num_id = paragraph.num_id;
        direct.ilvl = paragraph.ilvl;
    }
    // A numbered paragraph of the body is a list item at its level: an ordered one where Markdown
    // can write its number, else a bulleted one with its marker ("a)", "iv.", "1.2.") as the
    // first words of its text. A heading, a cell or a text box keeps the marker before its text.
    std::string prefix;
    std::optional<DocxBlock> item;
    const auto style = paragraph.style_id ? std::optional<std::string_view>(*paragraph.style_id) : std::nullopt;
    if (const auto ref = numbering_for_paragraph(numbering, style, direct)) {
        ListMarker marker = next_list_marker(numbering, ref->num_id, ref->ilvl);
        item.emplace();
        item->kind = DocxBlock::Kind::ListItem;
        if (marker.kind == ListMarker::Kind::Text) {
            text_bytes += marker.text.size();
            prefix = std::move(marker.text);
            // The stored number needs a closing sign to work as a Markdown list marker: "3"
            // becomes "3.", while "3)" stays as it is.
            if (marker.ordered)
                item->marker = prefix.back() == '.' || prefix.back() == ')' ? prefix : prefix + ".";
        }
        // A reference that cannot be resolved still gives a bulleted item, at level 0.
        item->level = marker.kind == ListMarker::Kind::Unresolved ? 0 : ref->ilvl;
    } else if (paragraph.style_id && !heading && is_list_style(numbering, *paragraph.style_id)) {
        // A list style with no numbering behind it gives a bulleted item at level 0.
        item.emplace();
        item->kind = DocxBlock::Kind::ListItem;
    }

    // Marker and text as one string, such as "iv. Scope", for the places that have no list
    // structure: text boxes, cells and headings. It stays absent when both are empty, which is how
    // empty paragraphs vanish.
    std::optional<std::string> line;
    const std::string_view trimmed_prefix = trim_white_space(prefix);
    if (!trimmed_prefix.empty())
        line = text.empty() ? std::string(trimmed_prefix) : std::string(trimmed_prefix) + " " + text;
    else if (!text.empty())
        line = text;

    // Tested before the open cell, because a text box inside a cell must first reach its outer
    // paragraph, which then writes to the cell itself. The text is already rendered, so it is
    // passed on as a plain segment and not escaped twice. end_formula stores formulas only for
    // paragraphs outside boxes and cells, so these early returns pass none by.
    if (!paragraphs.empty()) {
        if (line)
            append_plain_segment("\n" + *line);
        for (const std::string& image : paragraph.images)
            append_plain_segment("\n" + image + "\n");
        return;
    }
    if (OpenTable* table = table_with_open_cell()) {
        if (line)
            append_spaced(*table->cell, *line);
        for (const std::string& image : paragraph.images)
            append_spaced(*table->cell, image);
        return;
    }
    if (heading && line) {
        DocxBlock block;
        block.kind = DocxBlock::Kind::Heading;
        block.level = *heading;
        block.text = std::move(*line);
        // An ordered item is kept even without words, so its number does not go missing from the
        // list; a bullet with neither marker text nor words is dropped.
        blocks.push_back(std::move(block));
    } else if (item && (!item->marker.empty() || line)) {
        // A marker that is not the item's number is the document's text, escaped where it would
        // read as markup ("2.").
        if (item->marker.empty() && !trimmed_prefix.empty())
            item->text = markdown_text(trimmed_prefix, text.empty() ? kLineEdge : ' ') + (text.empty() ? "" : " ");
        item->text += text;
        blocks.push_back(std::move(*item));
    } else if (line) {
        DocxBlock block;
        block.text = std::move(*line);
        blocks.push_back(std::move(block));
    }
    // Formulas and then images follow the paragraph's own block, wherever they stood in it, and
    // are written even when the paragraph has no text.
    for (std::string& formula_block : paragraph.formulas) {
        DocxBlock block;
        block.kind = DocxBlock::Kind::Formula;
        block.text = std::move(formula_block);
        blocks.push_back(std::move(block));
    }
    for (std::string& image : paragraph.images) {
        DocxBlock block;
        block.kind = DocxBlock::Kind::Image;
        block.text = std::move(image);
        blocks.push_back(std::move(block));
    }
}

void DocxWalker::end_formula()
{
    // Moved out and reset before any return: while formula is set, walk_docx_part sends every
    // element to it, so leaving it would swallow the rest of the part.
    OmmlCapture capture = std::move(*formula);
    formula.reset();
    if (paragraphs.empty())
        return;
    const bool display = capture.display();
    const std::optional<std::string> tex = capture.too_deep() ? std::nullopt : omml_to_tex(capture.take());
    if (!tex) {
        ++formulas_left_out;
        return;
    }
    // A formula that comes out empty counts neither as written nor as left out.
    if (tex->empty())
        return;
    ++formulas_written;
    text_bytes += tex->size();
    // A fenced block needs lines of its own, which a cell, a text box or a note's single line
    // cannot give. A paragraph count of 1 means no text box is open.
    if (display && part_kind == DocxPartKind::Body && paragraphs.size() == 1 && table_with_open_cell() == nullptr)
        paragraphs.back().formulas.push_back(fenced_code_block("tex", *tex));
    else
        append_plain_segment(inline_code(*tex));
}

void DocxWalker::end_link()
{
    if (paragraphs.empty())
        return;
    OpenParagraph& paragraph = paragraphs.back();
    const OpenParagraph::Link link = paragraph.link;
    paragraph.link = OpenParagraph::Link::None;
    // Without a target the words stay in the paragraph as ordinary runs.
    if (link != OpenParagraph::Link::WithTarget)
        return;
    // The clamp keeps the iterators below within the vector.
    const std::size_t from = std::min(paragraph.link_start, paragraph.segments.size());
    std::vector<RunSegment> taken(std::make_move_iterator(paragraph.segments.begin() + static_cast<std::ptrdiff_t>(from)),
                                  std::make_move_iterator(paragraph.segments.end()));
    paragraph.segments.resize(from);
    const std::string rendered = render_runs(taken);
    const std::string_view trimmed = trim_white_space(rendered);
    // The link's segments are already removed here, so a link of only white space leaves nothing
    // behind.
    if (trimmed.empty())
        return;
    // White space at the edges stays outside the brackets: " here " becomes " [here](url) ".
    const std::size_t lead = static_cast<std::size_t>(trimmed.data() - rendered.data());
    std::string out = rendered.substr(0, lead) + "[";
    append_link_text(out, trimmed);
    out += "](" + paragraph.link_url + ")";
    out += rendered.substr(lead + trimmed.size());
    // Adding the link as one plain segment also counts its URL towards text_bytes, so a long
    // target used many times reaches the limit.
    append_plain_segment(std::move(out));
}

void DocxWalker::start_note(XmlReader& reader)
{
    const auto type = attribute_value(reader, "type");
    if (type && *type != "normal") {
        skip_depth = 1; // separators and continuation notices
        return;
    }
    note_id = attribute_value(reader, "id").value_or("");
    // The note's blocks are those added after this point; end_note folds them into one text and
    // removes them again.
    note_mark = blocks.size();
}

void DocxWalker::end_note()
{
    // No note is open when it was skipped or the end has no matching start.
    if (!note_id)
        return;
    std::string id = std::move(*note_id);
    note_id.reset();
    if (part_kind == DocxPartKind::Body)
        return;
    const std::size_t from = std::min(note_mark, blocks.size());
    std::string text = note_text_of(blocks, from);
    blocks.resize(from);
    // The part kind doubles as the note kind: an endnote "4" is stored under 1 and "4", the key
    // its endnoteReference looks up. A repeated id keeps the last text.
    notes.texts[NoteKey{static_cast<std::uint8_t>(part_kind), std::move(id)}] = std::move(text);
}

void DocxWalker::note_reference(XmlReader& reader, std::uint8_t kind)
{
    const auto id = attribute_value(reader, "id");
    const auto number = id ? note_number(notes, kind, *id) : std::nullopt;
    // A reference with no stored note is counted and leaves no mark in the text.
    if (!number) {
        ++unresolved_note_refs;
        return;
    }
    append_plain_segment("[^" + std::to_string(*number) + "]");
}

std::optional<std::size_t> note_number(NoteStore& notes, std::uint8_t kind, const std::string& id)
{
    NoteKey key{kind, id};
    if (!notes.texts.contains(key))
        return std::nullopt;
    auto found = notes.numbers.find(key);
    if (found != notes.numbers.end())
        return found->second;
    // The key goes in first, so the new size is its 1-based number. Footnotes and endnotes share
    // one sequence: references to footnote 7, endnote 2 and footnote 7 again give 1, 2 and 1.
    notes.referenced.push_back(key);
    const std::size_t number = notes.referenced.size();
    notes.numbers.emplace(std::move(key), number);
    return number;
}

void walk_docx_part(std::string_view xml, DocxWalker& walker)
{
    XmlReader reader(xml);
    std::uint32_t events = 0;
    while (true) {
        if (++events % kEventsPerCancelCheck == 0 && walker.cancel_requested()) {
            walker.cancelled = true;
            return;
        }
        const XmlEvent event = reader.next();
        switch (event) {
        case XmlEvent::StartElement:
            // The order of these tests matters: skipped content must not reach an open formula or
            // the handlers. While a formula is open on_element_start is not called, so its
            // elements neither start a skip nor set tracked_changes.
            if (walker.skip_depth > 0)
                ++walker.skip_depth;
            else if (walker.formula)
                walker.formula->start(local_name(reader.name()), attribute_value(reader, "val"));
            else
                walker.on_element_start(local_name(reader.name()), reader);
            break;
        case XmlEvent::EmptyElement:
            if (walker.skip_depth > 0)
                break;
            if (walker.formula) {
                walker.formula->start(local_name(reader.name()), attribute_value(reader, "val"));
                // The result can be ignored: the element just started is a child, so the root is
                // still open.
                walker.formula->end();
                break;
            }
            walker.on_element_start(local_name(reader.name()), reader);
            // An empty element brings no end event of its own. A skip or formula that it opened
            // has to be closed here, or it would take in the elements after it.
            if (walker.skip_depth > 0)
                walker.skip_depth = 0; // an empty skipped element ends where it starts
            else if (walker.formula)
                walker.formula.reset(); // an empty formula
            else
                walker.on_element_end(local_name(reader.name()));
            break;
        case XmlEvent::EndElement:
            if (walker.skip_depth > 0)
                --walker.skip_depth;
            else if (walker.formula && walker.formula->end())
                walker.end_formula();
            else if (!walker.formula)
                walker.on_element_end(local_name(reader.name()));
            break;
        case XmlEvent::Text:
            if (walker.skip_depth == 0 && walker.formula) {
                walker.text_bytes += reader.text().size();
                walker.formula->text(reader.text());
            } else if (walker.skip_depth == 0 && walker.in_text) {
                walker.on_text(reader.text());
            }
            break;
        case XmlEvent::CData:
            break;
        case XmlEvent::EndOfDocument:
            return;
        case XmlEvent::Error:
            log::get("ostrel_lib::convert::docx")->warn("XML parse error in DOCX: {}", reader.error_message());
            walker.malformed = true;
            return;
        }
        // A handler may have set the flag during this event, without waiting for the next periodic
        // look.
        if (walker.cancelled)
            return;
        // Checked after the event is handled, so the text that crosses the limit is still counted
        // and kept. The walk then stops without closing anything, and a paragraph or table still
        // open is lost.
        if (walker.text_bytes > kMaxTextBytesPerPart) {
            walker.text_cut = true;
            return;
        }
    }
}

} // namespace ostrel::convert

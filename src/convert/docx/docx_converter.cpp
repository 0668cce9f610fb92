/*
 * Turns a Word package into Markdown in stages: title, numbering and styles, notes, comment count,
 * then the body, whose blocks are rendered at the end. The notes walks and the body walk share one
 * numbering, one note store and one image collector, so their order matters. Damage and omissions
 * are gathered as flags and counts and become warnings, while cancellation ends the conversion
 * with an error. The rendering functions need only blocks or notes, not the package.
 */
#include "convert/docx/docx_converter.hpp"

#include "convert/markdown_footnotes.hpp"
#include "convert/office_xml/office_text.hpp"
#include "convert/office_xml/xml_reader.hpp"
#include "convert/office_xml/zip_package.hpp"
#include "util/counted_words.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::convert {

namespace {

constexpr std::string_view kCancelled = "Conversion cancelled";

// A null flag means that the conversion cannot be cancelled.
bool cancel_set(const ConverterInput& input)
{
    return input.cancel && input.cancel->load();
}

// The text of the last "title" element of the core properties, trimmed; absent when empty.
std::optional<std::string> core_title(const ZipPackage& package)
{
    const auto xml = read_zip_text(package, "docProps/core.xml");
    if (!xml)
        return std::nullopt;
    XmlReader reader(*xml);
    std::string buffer;
    bool capturing = false;
    while (true) {
        const XmlEvent event = reader.next();
        // Damaged XML ends the loop as the end of the part does, so a title read before the damage
        // is still used.
        if (event == XmlEvent::EndOfDocument || event == XmlEvent::Error)
            break;
        if (event == XmlEvent::StartElement && local_name(reader.name()) == "title") {
            capturing = true;
            buffer.clear();
        } else if (event == XmlEvent::EndElement && local_name(reader.name()) == "title") {
            capturing = false;
        } else if (event == XmlEvent::Text && capturing) {
            buffer += reader.text();
        }
    }
    const std::string_view title = trim_white_space(buffer);
    if (title.empty())
        return std::nullopt;
    return std::string(title);
}

// Counts both event kinds, so a comment without content is included. The whole local name is
// compared, so a "comments" element does not match. Damaged XML gives the count reached so far.
std::size_t count_comments(std::string_view xml)
{
    XmlReader reader(xml);
    std::size_t count = 0;
    while (true) {
        const XmlEvent event = reader.next();
        if (event == XmlEvent::EndOfDocument || event == XmlEvent::Error)
            return count;
        if ((event == XmlEvent::StartElement || event == XmlEvent::EmptyElement) && local_name(reader.name()) == "comment")
            ++count;
    }
}

// The pictures of the media folder, read ahead (office_xml/package_pictures.hpp); any other part
// a drawing names is read when it is met.
PictureReader picture_reader(const ZipPackage& package, PackagePictures& read_ahead)
{
    // The function keeps references to both arguments, so the package and the read-ahead store
    // must outlive the walker that holds it.
    return [&package, &read_ahead](const std::string& path) -> ReadAheadPicture {
        if (auto picture = read_ahead.take(path))
            return std::move(*picture);
        ZipEntry entry = package.open_entry(path);
        if (!entry.file)
            return ImageReadResult(ImageReadFailed{});
        // An entry that exists but gives no bytes here is reported as over the size limit; a
        // missing entry was reported as a failed read above.
        auto bytes = read_zip_entry_limited(std::move(entry), kMaxImageBytes);
        if (!bytes)
            return ImageReadResult(ImageOverSizeLimit{});
        return ImageReadResult(std::move(*bytes));
    };
}

bool in_media_folder(std::string_view name) { return name.starts_with("word/media/"); }

// What the notes walks add up between them; convert_docx joins the body's own values to it before
// writing the warnings.
struct WalkFlags {
    bool malformed = false;
    bool text_cut = false;
    std::uint64_t formulas_written = 0;
    std::uint64_t formulas_left_out = 0;
};

// Walks one notes part for its texts; the blocks, counters and flags other than `malformed` are
// dropped.
bool walk_notes(const ZipPackage& package, PackagePictures& pictures, DocxPartKind kind, std::string_view part,
                std::string_view rels_part, DocxNumbering& numbering, NoteStore& notes, ImageCollector& collector,
                const ConverterInput& input, WalkFlags& flags)
{
    // Filled in an inner block, so that the relationship part's text is released before the notes
    // part is read.
    Relationships relationships;
    {
        const auto rels = read_zip_text(package, rels_part);
        relationships = parse_relationships(rels ? std::optional<std::string_view>(*rels) : std::nullopt);
    }
    const auto xml = read_zip_text(package, part);
    // A document without this notes part is ordinary, so the walk counts as done.
    if (!xml)
        return true;
    DocxWalker walker(kind, numbering, notes, collector, relationships, picture_reader(package, pictures),
                      input.cancel.get());
    walk_docx_part(*xml, walker);
    flags.malformed = flags.malformed || walker.malformed;
    flags.text_cut = flags.text_cut || walker.text_cut;
    flags.formulas_written += walker.formulas_written;
    flags.formulas_left_out += walker.formulas_left_out;
    // False means cancelled and nothing else; malformed or cut text is told through `flags`.
    return !walker.cancelled;
}

// The text of a block whose lines were broken with "br" (code, addresses, verse): each break as a
// Markdown hard break (two blanks and a line feed), so that the lines stay apart when the
// Markdown is read; the lines after the first are indented by `indent` to stay inside a list item.
void append_broken_lines(std::string& out, std::string_view text, std::size_t indent)
{
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        // At the last line `end` is npos and the count is larger than what is left; substr then
        // takes the rest of the text.
        out += text.substr(start, end - start);
        if (end == std::string_view::npos)
            return;
        out += "  \n";
        // With an indent of 2, "a", a line feed and "b" become "a", two blanks, a line feed, two
        // blanks and "b".
        out.append(indent, ' ');
        start = end + 1;
    }
}

// A list item that later items may nest in: its level and the column its text stands at.
struct OpenListItem {
    std::uint8_t level = 0;
    // Marker width counts: at the left margin "-" puts the text at column 2 and "10." at column 4.
    std::size_t content_column = 0;
};

} // namespace

// Writes the blocks in one pass, each with its own line ends, and trims the whole at the end. The
// stack of open list items decides how far an item is indented, so the order of the blocks matters
// as much as their levels.
std::string render_docx_blocks(const std::vector<DocxBlock>& blocks)
{
    std::string out;
    std::size_t estimate = 0;
    // Only a guess to save reallocations: table rows are not counted, and the string grows when it
    // falls short.
    for (const DocxBlock& block : blocks)
        estimate += block.text.size() + block.marker.size() + block.level * 4 + 4;
    out.reserve(estimate);
    bool after_list = false;
    std::vector<OpenListItem> open_items;
    for (const DocxBlock& block : blocks) {
        const bool list_item = block.kind == DocxBlock::Kind::ListItem;
        // A list item ends in a single line feed, so this second one makes the blank line that
        // closes the list.
        if (!list_item && after_list)
            out += '\n';
        after_list = list_item;
        // Any other block ends the nesting: an indented item that follows it starts again at the
        // left margin.
        if (!list_item)
            open_items.clear();
        switch (block.kind) {
        case DocxBlock::Kind::Heading:
            out.append(block.level, '#');
            out += ' ';
            out += block.text;
            out += "\n\n";
            break;
        // The text goes out unchanged, since hard-break blanks belong to prose and not to a
        // formula's lines.
        case DocxBlock::Kind::Formula:
            out += block.text;
            out += "\n\n";
            break;
        case DocxBlock::Kind::Paragraph:
        case DocxBlock::Kind::Image:
            append_broken_lines(out, block.text, 0);
            out += "\n\n";
            break;
        case DocxBlock::Kind::ListItem: {
            // An item nests in the last item of a lower level, under its text, however wide that
            // item's marker; a level with no item above it in the list goes no deeper than one step.
            while (!open_items.empty() && open_items.back().level >= block.level)
                open_items.pop_back();
            // For example, "1." at level 0 puts its text at column 3. A level 2 item next is
            // indented by 3, and its "-" puts text at column 5. A level 1 item after that removes
            // the level 2 item from the stack and is indented by 3 again.
            const std::size_t indent = open_items.empty() ? 0 : open_items.back().content_column;
            const std::string_view marker = block.marker.empty() ? std::string_view("-") : std::string_view(block.marker);
            out.append(indent, ' ');
            out += marker;
            if (!block.text.empty())
                out += ' ';
            // The blank after the marker is counted even when the item has no text, so items
            // nested under an empty one still line up.
            const std::size_t content_column = indent + marker.size() + 1;
            append_broken_lines(out, block.text, content_column);
            out += '\n';
            open_items.push_back({block.level, content_column});
            break;
        }
        case DocxBlock::Kind::Table:
            out += render_markdown_table(block.rows);
            out += '\n';
            break;
        }
    }
    const std::string_view trimmed = trim_white_space(out);
    // `trimmed` points into `out`, so its offset is taken before the string changes. The tail is
    // cut first, while that offset still holds, and the front after it.
    const std::size_t start = static_cast<std::size_t>(trimmed.data() - out.data());
    out.resize(start + trimmed.size());
    out.erase(0, start);
    return out;
}

std::string footnote_definitions(const NoteStore& notes)
{
    std::string out;
    // A note's number is its place in `referenced` plus one. A reference without a stored text
    // still gets a line, with empty text, so the later numbers do not shift.
    for (std::size_t idx = 0; idx < notes.referenced.size(); ++idx) {
        auto found = notes.texts.find(notes.referenced[idx]);
        const std::string text = found == notes.texts.end() ? std::string() : found->second;
        if (!out.empty())
            out += '\n';
        out += footnote_definition_line(idx + 1, text);
    }
    return out;
}

// The notes are walked before the body so that their texts are already stored when the body's
// references are met. Every return before the end drops the partial result; nothing is written to
// disk here.
Result<ConversionResult> convert_docx(const ConverterInput& input)
{
    auto package = OSTREL_TRY(ZipPackage::open(input.source_path));
    ConversionResult result;
    result.title = core_title(package).value_or(input.fallback_title);
    if (cancel_set(input))
        return fail(kCancelled);
    // The document part is read for the body walk only, so that no two large parts are held at
    // once; here it only has to exist.
    if (!package.has_entry("word/document.xml"))
        return fail("No word/document.xml found in DOCX");

    // Each part is read, used and released before the next one is read.
    DocxNumbering numbering;
    if (const auto numbering_xml = read_zip_text(package, "word/numbering.xml"))
        read_numbering_part(numbering, *numbering_xml);
    if (const auto styles_xml = read_zip_text(package, "word/styles.xml"))
        read_styles_part(numbering, *styles_xml);
    if (cancel_set(input))
        return fail(kCancelled);

    NoteStore notes;
    ImageCollector collector;
    WalkFlags flags;
    // Declared before the body walker, whose picture reader refers to it, and so destroyed after
    // it.
    PackagePictures pictures(input.source_path, package, in_media_folder, input.cancel);
    // A cancelled footnotes walk skips the endnotes. As false can only mean cancelled, one message
    // fits both.
    if (!walk_notes(package, pictures, DocxPartKind::Footnotes, "word/footnotes.xml", "word/_rels/footnotes.xml.rels",
                    numbering, notes, collector, input, flags) ||
        !walk_notes(package, pictures, DocxPartKind::Endnotes, "word/endnotes.xml", "word/_rels/endnotes.xml.rels",
                    numbering, notes, collector, input, flags))
        return fail(kCancelled);

    std::size_t comments = 0;
    if (const auto comments_xml = read_zip_text(package, "word/comments.xml"))
        comments = count_comments(*comments_xml);
    if (cancel_set(input))
        return fail(kCancelled);

    Relationships relationships;
    {
        const auto rels = read_zip_text(package, "word/_rels/document.xml.rels");
        relationships = parse_relationships(rels ? std::optional<std::string_view>(*rels) : std::nullopt);
    }
    DocxWalker body(DocxPartKind::Body, numbering, notes, collector, relationships, picture_reader(package, pictures),
                    input.cancel.get());
    {
        const auto document = read_zip_text(package, "word/document.xml");
        // The read gives nothing both for a part that is too large and for one that cannot be
        // read; the size check tells them apart, so that the message names the real limit.
        if (!document && zip_entry_exceeds(package, "word/document.xml", kMaxXmlPartBytes))
            return fail("word/document.xml is larger than ", kMaxXmlPartBytes / 1'048'576,
                        " MiB; the file cannot be converted");
        if (!document)
            return fail("No word/document.xml found in DOCX");
        walk_docx_part(*document, body);
    }
    // Looked at before rendering, because a cancelled walk leaves only part of the blocks.
    if (body.cancelled)
        return fail(kCancelled);
    // The body's damage joins that of the notes, so each warning appears once however many parts
    // were affected.
    flags.malformed = flags.malformed || body.malformed;
    flags.text_cut = flags.text_cut || body.text_cut;

    result.markdown = render_docx_blocks(body.blocks);
    // The rendered text replaces the blocks, whose strings are released here so that the body is
    // not held twice.
    body.blocks.clear();
    // Comes after the body walk, so that the references met there are included.
    const std::string definitions = footnote_definitions(notes);
    if (!definitions.empty())
        result.markdown += "\n\n" + definitions;

    result.warnings = image_summary_notes(collector);
    if (body.drawings_left_out > 0)
        result.warnings.push_back(counted(body.drawings_left_out, "drawing") + " (charts, shapes or other drawings) " +
                                  was_were(body.drawings_left_out) + " left out");
    // Notes and body count together: 2 formulas in footnotes and 3 in the body are told as 5.
    const std::uint64_t formulas = flags.formulas_written + body.formulas_written;
    if (formulas > 0)
        result.warnings.push_back(std::to_string(formulas) + " formula(s) were written as TeX");
    if (const std::uint64_t left_out = flags.formulas_left_out + body.formulas_left_out; left_out > 0)
        result.warnings.push_back(embedded_objects_note(left_out));
    if (body.tracked_changes)
        result.warnings.emplace_back(kTrackedChangesWarning);
    if (comments == 1)
        result.warnings.push_back("The document has 1 comment; it was not carried over");
    else if (comments > 1)
        result.warnings.push_back("The document has " + std::to_string(comments) + " comments; they were not carried over");
    // This and the other table warnings speak of the body only, as walk_notes does not carry those
    // flags over.
    if (body.nested_tables)
        result.warnings.push_back("Nested tables were flattened into the text of their cell");
    if (body.long_rows)
        result.warnings.push_back("Some table rows had more than 1,000 cells; the extra cells were left out");
    if (body.large_tables)
        result.warnings.push_back("Some tables had more than 2,000,000 cells; the extra rows were left out");
    if (body.unresolved_note_refs > 0)
        result.warnings.push_back(std::to_string(body.unresolved_note_refs) +
                                  " footnote or endnote reference(s) had no note text and were left out");
    if (flags.malformed)
        result.warnings.push_back("The document's XML is malformed; conversion stopped at the damaged part");
    if (flags.text_cut)
        result.warnings.push_back("The document's text is longer than 64 MiB; the rest was left out");
    // Moves the texts out of `numbering`, which is not used again.
    for (std::string& warning : numbering.warnings)
        result.warnings.push_back(std::move(warning));

    result.source_format = "docx";
    result.source_path = input.source_path_text;
    // The move empties the collector's pictures, so it has to follow image_summary_notes, which
    // reads the collector.
    result.images = std::move(collector.assets);
    return result;
}

} // namespace ostrel::convert

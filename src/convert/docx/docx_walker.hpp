#pragma once

// The walk over one XML part of a DOCX package (the body, the footnotes or the endnotes), event by
// event, into the list of blocks the converter renders. The walker keeps stacks of what is open:
// paragraphs (nested when a text box inside a paragraph has paragraphs of its own), tables,
// drawings, and the run formatting saved around each text box. Elements are known by their local
// name whatever their prefix. Deleted and moved-away content, property-change records and the
// fallback branch of alternate content are skipped whole, so the document reads as if every
// tracked change had been accepted.
//
// A walker lives for one part; the numbering, the note store and the image collector are the
// conversion's and shared by its walks. Tables, drawings and pictures: docx_tables.cpp and
// docx_drawings.cpp.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "convert/assets/image_assets.hpp"
#include "convert/docx/docx_math.hpp"
#include "convert/docx_numbering/docx_numbering.hpp"
#include "convert/markdown_table.hpp"
#include "convert/office_xml/package_pictures.hpp"

namespace ostrel::convert {

class XmlReader;

struct DocxBlock {
    enum class Kind { Heading, Paragraph, ListItem, Table, Image, Formula };
    Kind kind = Kind::Paragraph;
    std::uint8_t level = 0; // the heading level, or the list item's level (its ilvl)
    std::string text;       // every kind but Table; a Formula's is its fenced block
    std::string marker;     // a ListItem's ordered number ("3." or "3)"); empty for a bulleted one
    TableRows rows;         // Table
};

// A note is known by its kind (0 footnote, 1 endnote) and its id attribute.
using NoteKey = std::pair<std::uint8_t, std::string>;

struct NoteStore {
    std::map<NoteKey, std::string> texts;
    std::vector<NoteKey> referenced; // in order of first reference
    std::map<NoteKey, std::size_t> numbers; // 1-based positions in `referenced`
};

struct RelationshipTarget {
    std::string target;
    bool external = false;
};
using Relationships = std::unordered_map<std::string, RelationshipTarget>;

// Reads a picture part of the open package by its path: the bytes (with their SHA-256 when it was
// read ahead, office_xml/package_pictures.hpp), ImageReadFailed when there is no such entry,
// ImageOverSizeLimit when it is larger than 25 MiB or cannot be read.
using PictureReader = std::function<ReadAheadPicture(const std::string& path)>;

struct RunSegment {
    std::string text;
    bool bold = false;
    bool italic = false;
    bool literal = false; // the document's own text, escaped when written; else Markdown already
};

struct OpenParagraph {
    enum class Link { None, WithoutTarget, WithTarget };
    std::vector<RunSegment> segments;
    std::vector<std::string> images; // Markdown references of pictures placed here
    std::vector<std::string> formulas; // fenced TeX blocks of the formulas displayed here
    std::optional<std::string> style_id;
    std::optional<std::string> num_id;
    std::optional<std::uint8_t> ilvl;
    Link link = Link::None;
    std::string link_url;
    std::size_t link_start = 0;
};

struct OpenTable {
    TableRows rows;
    std::vector<std::string> row;
    std::optional<std::string> cell;
    std::uint32_t grid_span = 1;
    bool merged_continue = false;
    std::size_t widest_row = 0;
    bool rows_dropped = false; // further rows are left out once the table is too large
};

struct OpenDrawing {
    std::optional<std::string> description;
    std::size_t position = 0;
    bool has_picture = false;
};

enum class DocxPartKind : std::uint8_t { Footnotes = 0, Endnotes = 1, Body = 2 };

// At most this many cells in a row: a crafted gridSpan cannot make one row of millions of cells.
inline constexpr std::size_t kMaxCellsPerRow = 1000;
// At most this much text from one part (runs, link texts and targets, list markers): a link
// target or marker template of megabytes used a thousand times cannot make gigabytes of Markdown.
// An honest part's text is smaller than its XML, which is itself at most 64 MiB.
inline constexpr std::uint64_t kMaxTextBytesPerPart = 67'108'864;
// At most this many cells (rows times the widest row) in a table, which bounds both the memory of
// an open table and its rendered width times length.
inline constexpr std::size_t kMaxCellsPerTable = 2'000'000;

struct DocxWalker {
    DocxWalker(DocxPartKind kind, DocxNumbering& numbering, NoteStore& notes, ImageCollector& collector,
               const Relationships& relationships, PictureReader read_picture, const std::atomic<bool>* cancel)
        : part_kind(kind), numbering(numbering), notes(notes), collector(collector), relationships(relationships),
          read_picture(std::move(read_picture)), cancel(cancel)
    {
    }

    DocxPartKind part_kind;
    DocxNumbering& numbering;
    NoteStore& notes;
    ImageCollector& collector;
    const Relationships& relationships;
    PictureReader read_picture;
    const std::atomic<bool>* cancel; // may be null

    std::vector<DocxBlock> blocks;
    std::vector<OpenParagraph> paragraphs;
    std::vector<OpenTable> tables;
    std::vector<OpenDrawing> drawings;
    struct SavedFormat {
        std::uint8_t bold;
        std::uint8_t italic;
        bool in_text;
    };
    std::vector<SavedFormat> format_stack;
    std::optional<std::string> note_id;
    std::size_t note_mark = 0;
    std::unordered_map<std::string, ImagePlacement> image_cache;
    std::optional<OmmlCapture> formula; // the formula being read, whose elements go to it alone
    std::uint32_t formulas_written = 0;
    std::uint32_t formulas_left_out = 0; // holding a construct the TeX writer does not know

    std::uint32_t skip_depth = 0;
    std::uint32_t drawings_left_out = 0;
    std::uint32_t unresolved_note_refs = 0;
    std::uint8_t bold = 2; // 0 in a plain run, 1 in a bold run, 2 outside any run
    std::uint8_t italic = 0;
    bool in_text = false;
    bool tracked_changes = false;
    bool nested_tables = false;
    bool malformed = false;
    bool cancelled = false;   // the cancel flag was seen; the walk stopped
    bool long_rows = false;   // cells past kMaxCellsPerRow were left out
    bool large_tables = false; // rows past kMaxCellsPerTable were left out
    std::uint64_t text_bytes = 0;
    bool text_cut = false;     // the walk stopped at kMaxTextBytesPerPart

    bool inside_run() const { return bold != 2; }
    bool cancel_requested() const { return cancel != nullptr && cancel->load(std::memory_order_relaxed); }

    // Handlers, by local name.
    void on_element_start(std::string_view name, XmlReader& reader);
    void on_element_end(std::string_view name);
    void on_text(std::string_view text);
    void append_plain_segment(std::string text);

    // Tables (docx_tables.cpp).
    void start_table();
    void start_table_row();
    void start_table_cell();
    void on_grid_span(XmlReader& reader);
    void on_vertical_merge(XmlReader& reader);
    void end_table_cell();
    void end_table_row();
    void end_table();
    OpenTable* table_with_open_cell();

    // Drawings and pictures (docx_drawings.cpp).
    void start_drawing();
    void on_drawing_properties(XmlReader& reader);
    void on_picture(XmlReader& reader);
    void end_drawing();
    ImagePlacement resolve_image(const std::string& relationship_id);
    void place_image(const ImagePlacement& placement);

    // The formula just read, as TeX: a displayed one as a block after its paragraph (in the body,
    // outside tables and text boxes), any other as inline code where it stands.
    void end_formula();

private:
    void end_paragraph();
    void end_link();
    void start_note(XmlReader& reader);
    void end_note();
    void note_reference(XmlReader& reader, std::uint8_t kind);
};

// Pulls every event of `xml` through the walker. Stops at the end, at a parse error (logged,
// `malformed` set; what was finished stands) or when the cancel flag is seen (`cancelled` set,
// looked at every few thousand events and before each picture is read). Whatever is still open
// at the end is dropped.
void walk_docx_part(std::string_view xml, DocxWalker& walker);

// The Markdown of a paragraph's runs: neighbours of equal formatting merged, marked spans with
// their outer white space kept outside the markers ("***", "**", "*"), the document's own text
// escaped. With `may_start_line` false the runs do not begin a line (a heading's, a cell's).
std::string render_runs(const std::vector<RunSegment>& segments, bool may_start_line = true);

// The URL of an external http, https or mailto relationship, with blanks, parentheses and angle
// brackets percent-encoded; absent for anything else.
std::optional<std::string> hyperlink_target(const Relationships& relationships, std::string_view id);

// The note's number in order of first reference, counting it on its first use; absent when the
// store has no text for it.
std::optional<std::size_t> note_number(NoteStore& notes, std::uint8_t kind, const std::string& id);

// The relationships of a part (absent gives none). A parse error is logged and keeps what was read.
Relationships parse_relationships(std::optional<std::string_view> xml);

// A table's text on one line: each row's non-empty cells joined by " ", rows joined by " / ".
std::string flatten_table_rows(const TableRows& rows);

} // namespace ostrel::convert

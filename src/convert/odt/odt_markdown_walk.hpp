#pragma once

// The converter's walk over content.xml: paragraphs, headings, lists (nested ones indented by
// their depth), tables, links, footnotes and pictures as Markdown, from the XML events alone (no
// style is read, no tree built).
//
// Blocks and tables follow the shared walk of odt_walk.hpp. A table inside a table cell is
// flattened at its end into the outer cell's text (rows joined by " / "). A row holds at most
// kMaxRowCells cells; a cell covered by a row span above it is an empty cell, so the values after
// it stay in their columns.
//
// Lists: an item's text is written when the item ends, or when a list nested in it begins (so the
// item and the first entry of the inner list stay two items). An item of a level that its list
// style numbers is written with its number (odt_list_numbers.hpp): "3." as an ordered item, a
// number Markdown cannot write ("(a)", "1.2.") after a bullet; nested items stand under the text
// of the item they are nested in, however wide its marker. Notes: the text of a footnote or an
// endnote is kept apart from the body, which gets "[^n]" in its place (its own number, written by
// the document, is dropped), and the definitions follow the text, as the DOCX converter writes
// them; a picture in a note keeps its reference in the note's text.
//
// A reviewed document reads as its accepted text: the record of tracked changes (where the deleted
// text is kept) and the comments are left out and counted in the warnings. A text box inside a
// plain paragraph is written after that paragraph's text.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/assets/image_assets.hpp"
#include "convert/markdown_table.hpp"
#include "convert/odt/odt_list_numbers.hpp"
#include "convert/odt/odt_walk.hpp"
#include "convert/office_xml/xml_reader.hpp"
#include "convert/office_xml/package_pictures.hpp"
#include "convert/office_xml/zip_package.hpp"

namespace ostrel::convert {

struct OdtMarkdownTable : OdtOpenTableBase {
    TableRows rows;
    // Covered cells after a cell spanning columns that its empty cells already stand for.
    std::uint64_t covered_by_span = 0;
};

class OdtMarkdownWalk final : public OdtWalk<OdtMarkdownTable> {
public:
    // Pictures are read from `package`, which must outlive the walk.
    explicit OdtMarkdownWalk(const ZipPackage& package) : OdtWalk("\t", "\n"), m_package(package) {}

    // The list styles of styles.xml, read before the body; content.xml's own come with its events.
    void read_list_styles(std::string_view styles_xml) { read_odt_list_styles(styles_xml, m_list_styles); }
    // Takes the pictures it meets from `pictures` where they were read ahead
    // (office_xml/package_pictures.hpp), which must outlive the walk.
    void read_pictures_ahead(PackagePictures& pictures) { m_read_ahead = &pictures; }

    void start(std::string_view name, XmlReader& reader);
    void end(std::string_view name);
    // The document's own text; it is escaped when what follows it is known (the next element).
    void text(std::string_view text)
    {
        if (m_in_citation || m_skip_depth > 0)
            return;
        if (m_literal_from == std::string::npos)
            m_literal_from = m_run_text.size();
        m_run_text += text;
    }

    // The Markdown (trimmed), with the pending pictures written; the walk is spent.
    std::string finish_markdown();

    // The warnings: the collector's picture sentences and notes (embedded objects among them),
    // then the bounded rows and the flattened tables.
    std::vector<std::string> warnings() const;

    // The pictures kept, in order of first appearance.
    std::vector<ImageAsset> take_images() { return std::move(m_collector.assets); }

private:
    struct OpenItem {
        std::string text;
        std::optional<std::uint32_t> start_value; // the item's own `start-value`
        std::size_t indent = 0;                    // where its marker stands
        std::size_t content_column = 2;            // where its text and its nested items stand
        bool header = false;                       // a list header, which is never numbered
        std::optional<OdtItemMarker> marker;       // taken once, when the item is first written or ends
        bool written = false;
    };

    struct OpenLink {
        std::size_t start = 0; // where its text begins in m_run_text
        std::optional<std::string> destination;
    };

    // What the walk holds while a text box inside a paragraph is read: the paragraph's own text and
    // pictures so far, and where the box's Markdown begins.
    struct OpenTextBox {
        std::string run_text;
        std::vector<std::string> pending_images;
        std::vector<std::string> pending_boxes; // the paragraph's boxes before this one
        std::size_t markdown_start = 0;
        bool moved = false; // false for a box outside a plain paragraph, which is read in place
    };

    void flush_literal(std::string_view next_element, bool starts);
    bool skipped_start(std::string_view name);
    void start_text_box();
    void end_text_box();
    void place_note_picture(XmlReader& reader);
    void end_paragraph() override;
    void end_heading(std::optional<std::uint8_t> level) override;
    bool holds_pending_output() const override { return !m_pending_images.empty(); }
    void end_list_item();
    void start_list(XmlReader& reader);
    void end_list();
    void start_item(std::string_view name, XmlReader& reader);
    const OdtItemMarker& marker_of(OpenItem& item);
    void write_item(OpenItem& item);
    void end_link();
    void end_covered_cell();
    bool note_start(std::string_view name);
    bool note_end(std::string_view name);
    void end_table();
    void end_cell();
    bool add_cell(std::vector<std::string>& row, std::string_view text);
    void place_picture(XmlReader& reader);
    ImagePlacement picture_placement(std::optional<std::string> href);
    void flush_pending_images();

    const ZipPackage& m_package;
    PackagePictures* m_read_ahead = nullptr;
    std::vector<OpenItem> m_items; // the open list items, innermost last
    std::vector<std::optional<std::string>> m_list_style_names; // the open lists' styles, innermost last
    OdtListStyles m_list_styles;
    OdtListNumbers m_list_numbers{m_list_styles};
    std::string m_markdown;
    std::vector<std::string> m_pending_images;
    std::size_t m_list_depth = 0;
    std::vector<OpenLink> m_links;
    bool m_in_note = false;
    bool m_in_citation = false;
    std::string m_text_before_note; // the body's text gathered when the note began
    std::string m_note_text;
    std::vector<std::string> m_notes; // the notes' texts, note 1 first
    std::uint64_t m_embedded_objects = 0;
    std::size_t m_literal_from = std::string::npos; // where the text not yet escaped begins in m_run_text
    std::uint32_t m_skip_depth = 0; // inside a deletion record or a comment, which are not body text
    std::uint64_t m_comments = 0;
    bool m_tracked_changes = false;
    std::vector<OpenTextBox> m_text_boxes;
    std::vector<std::string> m_pending_boxes; // text boxes' Markdown, written after their paragraph
    bool m_rows_cut = false;
    bool m_tables_flattened = false;
    std::map<std::string, ImagePlacement, std::less<>> m_picture_cache;
    ImageCollector m_collector;
};

} // namespace ostrel::convert

#pragma once

// The outline of a Markdown text: its headings with their anchors, section numbers, levels and
// the byte span of each heading's section. It is computed from the text whenever it is needed and
// never stored.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel {
class WriteGuard;
}

namespace ostrel::documents {

// One heading of one parsed text.
struct OutlineEntry {
    std::string anchor;                    // unique within the outline (heading_anchor.hpp)
    std::string title;                     // the heading's text as the parser delivers it, trimmed
    std::optional<std::string> doc_number; // the section number, when the title starts with one
    std::uint8_t level = 1;                // 1 to 6
    // UTF-8 byte offsets into exactly the text that was outlined: `start` at the heading's first
    // "#", `end` (exclusive) where its section ends: at the next outlined heading of the same or a
    // higher level, else at the end of the text. The section includes its subsections.
    std::size_t start = 0;
    std::size_t end = 0;

    bool operator==(const OutlineEntry&) const = default;
};

// The outline of `text`, in document order; empty when the text has no heading that counts. The
// text is parsed with every extension on (smart punctuation shapes titles; a heading attribute
// block and math leave them; front matter makes no headings). Only "#" headings outside lists,
// list items and block quotes count (an underlined heading counts only when its first line
// begins with "#"); headings that do not count never end a section. Never fails.
std::vector<OutlineEntry> build_document_outline(std::string_view text);

// The first entry that `reference` names: the reference trimmed, its leading "#" marks removed
// and trimmed again (nothing left: none), lower-cased, and compared with each anchor; failing
// that, its cleaned form compared with each entry's cleaned title, both lower-cased. No other
// normalisation: other inner spacing or punctuation does not match.
std::optional<OutlineEntry> find_outline_section(std::span<const OutlineEntry> entries, std::string_view reference);

// The anchor of the first entry whose chain of open headings, joined with " > " from the
// outermost ("A > B > C"), equals the trimmed path exactly (raw titles, case-sensitive; skipped
// levels are simply absent). None for an empty path or no match.
std::optional<std::string> anchor_for_section_path(std::span<const OutlineEntry> entries,
                                                   std::string_view section_path);

// The body of a document file (the text after its front matter), from which the outline
// commands build outlines and cut sections; their offsets count from the body's first byte.
// Fails with "This document has no file on disk" for a "virtual://", "ostrel://" or "docs://"
// path (without touching the disk), and with "Could not read that document" when the file cannot
// be read as UTF-8 text, whatever the cause.
Result<std::string> read_document_body(std::string_view path);

// read_document_body for a path the page names, which must be a document: a file named with the
// extension "md", "markdown" or "txt" (the file a link leads to, too), else "Could not read that
// document"; and none of the system's own files (settings, database, secrets), else the write
// guard's read refusal. Schemes without a file fail first, without touching the disk.
Result<std::string> read_page_document_body(std::string_view path, const WriteGuard& guard);

// The text of `entry`'s section in the `body` it was outlined from: the bytes from `start` to
// `end`; "" when that range is no valid slice of the body (reversed, past its end, or cutting a
// character).
std::string section_text(std::string_view body, const OutlineEntry& entry);

// The page's form: [{"anchor", "doc_number" (null when none), "level", "title"}, ...] in
// document order. Offsets never leave the back end.
nlohmann::ordered_json outline_to_json(std::span<const OutlineEntry> entries);

} // namespace ostrel::documents

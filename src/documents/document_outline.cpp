/*
 * Builds a flat list of a Markdown text's headings, finds entries in it by reference or by heading
 * path, and cuts out the section an entry spans. The usual path is to read a body, outline it,
 * pick an entry and pass that same body to section_text. The byte offsets tie these steps
 * together: they hold only for the exact text that was outlined, so a changed body needs a new
 * outline. The page's variant of the reader adds its checks and then hands over to the plain one.
 */
#include "documents/document_outline.hpp"

#include <filesystem>
#include <utility>

#include "documents/heading_anchor.hpp"
#include "filesystem/file_read.hpp"
#include "filesystem/frontmatter_block.hpp"
#include "filesystem/write_guard.hpp"
#include "markdown/markdown.hpp"
#include "util/text_case.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::documents {
namespace {

bool opens_container(markdown::NodeKind kind)
{
    return kind == markdown::NodeKind::List || kind == markdown::NodeKind::Item ||
           kind == markdown::NodeKind::BlockQuote;
}

// Only leading marks go: " ## Goals " becomes "Goals", "Goals ##" stays as it is, and "###"
// becomes empty, which the caller treats as no reference.
std::string_view strip_reference(std::string_view reference)
{
    std::string_view stripped = trim_white_space(reference);
    while (!stripped.empty() && stripped.front() == '#')
        stripped.remove_prefix(1);
    return trim_white_space(stripped);
}

} // namespace

// Works in two passes. The walk collects the headings that count; section ends, anchors and
// numbers follow afterwards, because an end depends on headings that come later.
std::vector<OutlineEntry> build_document_outline(std::string_view text)
{
    const markdown::Document document = markdown::parse(text, markdown::ParseOptions::all_extensions());
    std::vector<OutlineEntry> entries;
    // Counts the containers open around the current node. Each one adds on entry and subtracts on
    // leaving, so zero means the heading stands outside all of them. The test before the decrement
    // keeps the unsigned count from wrapping.
    std::size_t depth = 0;
    document.walk([&](const markdown::Node& node, markdown::Visit visit) {
        if (opens_container(node.kind)) {
            if (visit == markdown::Visit::Enter)
                ++depth;
            else if (depth > 0)
                --depth;
            return;
        }
        if (node.kind != markdown::NodeKind::Heading || visit != markdown::Visit::Enter || depth != 0)
            return;
        if (!trim_start_white_space(text.substr(node.start)).starts_with('#'))
            return;
        OutlineEntry entry;
        entry.title = std::string(trim_white_space(markdown::plain_text(document, node)));
        entry.level = node.level;
        entry.start = node.start;
        entries.push_back(std::move(entry));
    });

    AnchorCounters counters;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        OutlineEntry& entry = entries[index];
        // The text's end stands unless a later heading of the same or a higher rank is found.
        // Levels 1, 2, 2, 1 starting at 0, 10, 30, 50 in 80 bytes get the ends 50, 30, 50, 80.
        entry.end = text.size();
        for (std::size_t later = index + 1; later < entries.size(); ++later) {
            if (entries[later].level <= entry.level) {
                entry.end = entries[later].start;
                break;
            }
        }
        // The counters are shared by the whole outline and fed in document order, so the anchors
        // of repeated titles depend on that order.
        entry.anchor = make_heading_anchor(entry.title, counters);
        entry.doc_number = detect_heading_number(entry.title);
    }
    return entries;
}

std::optional<OutlineEntry> find_outline_section(std::span<const OutlineEntry> entries, std::string_view reference)
{
    const std::string_view stripped = strip_reference(reference);
    if (stripped.empty())
        return std::nullopt;
    const std::string lowered = unicode_lowercase(stripped);
    // All anchors are tried before any title, so an anchor match further down wins over a title
    // match nearer the top.
    for (const OutlineEntry& entry : entries)
        if (entry.anchor == lowered)
            return entry;
    const std::string cleaned = unicode_lowercase(clean_heading_text(stripped));
    for (const OutlineEntry& entry : entries)
        if (unicode_lowercase(clean_heading_text(entry.title)) == cleaned)
            return entry;
    return std::nullopt;
}

std::optional<std::string> anchor_for_section_path(std::span<const OutlineEntry> entries,
                                                   std::string_view section_path)
{
    const std::string_view wanted = trim_white_space(section_path);
    if (wanted.empty())
        return std::nullopt;
    // The chain of headings open at the current entry, outermost first. The titles are views into
    // `entries`, which stays unchanged during the loop.
    std::vector<std::pair<std::uint8_t, std::string_view>> open;
    for (const OutlineEntry& entry : entries) {
        // A heading closes those of its own level and deeper. After A (1) and B (2), a heading C
        // (2) removes B and the chain reads "A > C".
        while (!open.empty() && open.back().first >= entry.level)
            open.pop_back();
        open.emplace_back(entry.level, entry.title);
        std::string joined;
        for (const auto& [level, title] : open) {
            if (!joined.empty())
                joined += " > ";
            joined += title;
        }
        if (joined == wanted)
            return entry.anchor;
    }
    return std::nullopt;
}

Result<std::string> read_document_body(std::string_view path)
{
    for (const std::string_view scheme : {"virtual://", "ostrel://", "docs://"})
        if (path.starts_with(scheme))
            return fail("This document has no file on disk");
    auto bytes = read_file_bytes(std::filesystem::path(std::string(path)));
    if (!bytes || !utf8::is_valid(*bytes))
        return fail("Could not read that document");
    return std::string(body_with_offset(*bytes).body);
}

Result<std::string> read_page_document_body(std::string_view path, const WriteGuard& guard)
{
    for (const std::string_view scheme : {"virtual://", "ostrel://", "docs://"})
        if (path.starts_with(scheme))
            return fail("This document has no file on disk");
    const std::filesystem::path named{std::string(path)};
    // The guard is asked before the path is resolved or its extension looked at, so its refusal is
    // the error reported first.
    OSTREL_TRY_VOID(guard.check_read_allowed(named));
    std::error_code error;
    // The error_code form does not throw. When the path cannot be resolved, as with a missing
    // file, only the given name is checked and the read below decides the result.
    const std::filesystem::path target = std::filesystem::canonical(named, error);
    // A link named like a document may lead to any file; what is read is the file it leads to.
    if (!is_markdown_path(named) || (!error && !is_markdown_path(target)))
        return fail("Could not read that document");
    return read_document_body(path);
}

std::string section_text(std::string_view body, const OutlineEntry& entry)
{
    // The order matters: the first two tests put both offsets inside the body before the character
    // boundaries are looked up. They also keep the subtraction below from wrapping and substr from
    // throwing.
    if (entry.start > entry.end || entry.end > body.size() || !utf8::is_char_boundary(body, entry.start) ||
        !utf8::is_char_boundary(body, entry.end))
        return {};
    return std::string(body.substr(entry.start, entry.end - entry.start));
}

nlohmann::ordered_json outline_to_json(std::span<const OutlineEntry> entries)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const OutlineEntry& entry : entries) {
        nlohmann::ordered_json item = nlohmann::ordered_json::object();
        item["anchor"] = entry.anchor;
        item["doc_number"] = entry.doc_number ? nlohmann::ordered_json(*entry.doc_number) : nullptr;
        item["level"] = entry.level;
        item["title"] = entry.title;
        out.push_back(std::move(item));
    }
    return out;
}

} // namespace ostrel::documents

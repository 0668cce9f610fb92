// The texts of semantic_search's results: the text hits of the fallbacks and the fragments of the
// vector search.

#include <cstdio>

#include "chat_tools/semantic_search_tool.hpp"
#include "chat_tools/text_match.hpp"
#include "util/str_cat.hpp"
#include "util/utf8.hpp"

namespace ostrel::chat_tools {

// The count in the heading is the number of hits listed, not found: 12 hits with a limit of 5 say
// "Found 5 text matches". A limit of 0 gives the no-match text even when there are hits.
std::string format_text_hits(const std::vector<search::WorkspaceSearchHit>& hits, std::string_view query, bool all,
                             std::uint64_t limit, std::uint64_t budget)
{
    // The minimum is taken in 64 bits before narrowing, so a huge limit cannot wrap; the result
    // never exceeds hits.size().
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(hits.size(), limit));
    if (count == 0)
        return all ? str_cat("No text matches found for '", query, "'")
                   : str_cat("No text matches found for '", query, "' in this document");
    std::string entries;
    for (std::size_t index = 0; index < count; ++index) {
        const auto& hit = hits[index];
        if (index > 0)
            entries += "\n\n---\n";
        entries += all ? str_cat("[Result ", index + 1, "] (File: \"", hit.file_name, "\", Line: ", hit.line_number, ")\n")
                       : str_cat("[Result ", index + 1, "] (Line: ", hit.line_number, ")\n");
        if (!hit.context_before.empty())
            entries += str_cat("  ", hit.context_before, "\n");
        entries += str_cat("> ", hit.line_content);
        if (!hit.context_after.empty())
            entries += str_cat("\n  ", hit.context_after);
    }
    // The budget covers heading and entries together, so late entries are the ones cut; the
    // no-match texts above skip it.
    return truncate_chars_trimmed(str_cat("Found ", count, " text matches for '", query, "' (text search):\n\n", entries),
                                  budget);
}

// The cap counts bytes and leaves out the marker, so a cut result can be longer than the cap.
std::string cut_fragment_text(std::string_view text, std::uint64_t cap)
{
    if (text.size() <= cap)
        return std::string(text);
    // Keeps a multi-byte character whole: "aéb" with a cap of 2 is cut after "a", since byte 2
    // lies inside "é".
    const std::size_t cut = utf8::floor_char_boundary(text, static_cast<std::size_t>(cap));
    return str_cat(text.substr(0, cut), "... [truncated]");
}

// The outline is consulted only for a hit in the open document outside an all-documents search;
// otherwise the plain section path stays and no hint is added.
std::string format_chunk_fragment(const ChunkSearchHit& hit, std::size_t number, std::uint64_t cap, bool all,
                                  std::string_view open_document_id, std::span<const documents::OutlineEntry> outline)
{
    const std::string excerpt = cut_fragment_text(hit.content, cap);
    std::string label = "(no section)";
    std::string hint;
    if (hit.section_path) {
        label = *hit.section_path;
        if (!all && hit.document_id == open_document_id)
            if (auto anchor = documents::anchor_for_section_path(outline, *hit.section_path)) {
                label = str_cat("#", *anchor, " (", *hit.section_path, ")");
                hint = str_cat("\n\u2192 get_document_content(section=\"#", *anchor, "\") for the full section");
            }
    }
    // The product in 32-bit floats, written without decimals, a half to the even neighbour.
    const float relevance = hit.score * 100.0F;
    // Large enough for any finite float, at most 39 digits and a sign. A score of 0.125 gives 12.5
    // and prints 12.
    char percent[64];
    std::snprintf(percent, sizeof percent, "%.0f", static_cast<double>(relevance));
    if (all)
        return str_cat("[Result ", number, "] (Document: \"", hit.document_title, "\", Section: ", label,
                       ", Relevance: ", percent, "%)\n", excerpt, hint, "\n");
    return str_cat("[Result ", number, "] (Section: ", label, ", Relevance: ", percent, "%)\n", excerpt, hint, "\n");
}

} // namespace ostrel::chat_tools

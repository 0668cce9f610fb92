#pragma once

// semantic_search: passages found by meaning, in the open document or in every indexed document.
// The query is embedded by the local embedding model, the nearest chunks of the vector table come
// back as numbered fragments with their section, relevance and (for the open document) the anchor
// that get_document_content reads in full. When meaning cannot serve, plain text search stands
// in: over the working copy when the open document is not embedded yet (which also moves it to
// the front of the indexing queue), over the files when indexing is off.
//
// Every database statement takes the lock for its own duration; none is held while the query is
// at the embedding server. Log records go to kToolsAsyncLogTarget, each beginning
// "semantic_search: ".

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chat_tools/tool_dispatch.hpp"
#include "database/records/chunk_search_hit.hpp"
#include "documents/document_outline.hpp"
#include "search/workspace_text_search.hpp"

namespace ostrel::chat_tools {

inline constexpr std::uint64_t kDefaultSearchLimit = 5;
inline constexpr std::uint64_t kMaxSearchLimit = 10;
// The queue priority of a document the user is asking about.
inline constexpr std::int64_t kAskedAboutPriority = 15;

inline constexpr std::string_view kSemanticUnavailableText =
    "Semantic search unavailable \u2014 the embedding model isn't ready. Download it in Settings \u2192 Models.";
inline constexpr std::string_view kIndexLagNote = "Note: the index may lag unsaved changes in this document.";

// Needs `context.db` (the dispatch answers without one).
ToolCallOutcome semantic_search(const nlohmann::ordered_json& input, ToolCallContext& context);

// The text hits as the model reads them: the first `limit`, each with its file when `all`, cut
// to `budget` characters.
std::string format_text_hits(const std::vector<search::WorkspaceSearchHit>& hits, std::string_view query, bool all,
                             std::uint64_t limit, std::uint64_t budget);

// One numbered fragment: its section (with the anchor and the reading hint for a section of the
// open document found in `outline`, never when `all`), its relevance and its text cut to `cap`
// bytes.
std::string format_chunk_fragment(const ChunkSearchHit& hit, std::size_t number, std::uint64_t cap, bool all,
                                  std::string_view open_document_id, std::span<const documents::OutlineEntry> outline);

// `text` whole when it has at most `cap` bytes; else cut at the last character boundary at or
// below `cap` with "... [truncated]" after it.
std::string cut_fragment_text(std::string_view text, std::uint64_t cap);

} // namespace ostrel::chat_tools

#pragma once

// The chunks of other documents nearest to one chunk, and whether an embedding model is ready.
// Unlike `search_chunks`, the similar-chunks search does not look at the indexing switch and has
// no status: every failure is the caller's error.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/records/chunk_search_hit.hpp"
#include "database/vec_tables.hpp"
#include "search/semantic/semantic_search.hpp"
#include "util/result.hpp"

namespace ostrel {
class App;
class Database;
} // namespace ostrel

namespace ostrel::search {

inline constexpr std::uint64_t kDefaultSimilarLimit = 10;

// The chunk's content, or "Chunk not found: " and the database's text.
Result<std::string> load_chunk_content(Database& database, std::int64_t chunk_id);

// The chunk's document id, or the database's text ("Query returned no rows").
Result<std::string> load_chunk_document_id(Database& database, std::int64_t chunk_id);

// The at most `limit` chunks nearest to `query_vector` in `table` (already validated) that are
// neither the source chunk nor in its document nor in a playbook, nearest first, as hits with
// `matchType` "semantic" and a score of at least 1 - `max_distance` (0.4 by default, any score
// without a bound). The neighbours are chosen inside the vector
// query, so other documents' chunks are not crowded out by the source document's own; only
// vectors whose chunk has a `chunk_embeddings` row naming the table count. One hold of the lock.
// Fails with the database's or sqlite-vec's text.
Result<std::vector<ChunkSearchHit>> nearest_chunks_in_other_documents(Database& database, const VecTableName& table,
                                                                      const std::vector<float>& query_vector,
                                                                      std::int64_t chunk_id,
                                                                      std::string_view document_id, std::uint64_t limit,
                                                                      std::optional<float> max_distance = kMaxMatchDistance);

// The body of `find_similar_chunks`: the chunk's stored text, lower-cased, embedded as a query with
// the default model, searched for in the active vector table among the other documents' chunks.
Result<std::vector<ChunkSearchHit>> find_similar_chunks(App& app, Database& database, std::int64_t chunk_id,
                                                        std::optional<std::uint64_t> limit);

// True when the models folder holds an installed model of that id whose role is embedding. Starts
// nothing and reads no database. Fails only when the models folder cannot be resolved.
Result<bool> is_embedding_model_ready(App& app, std::string_view model_name);

} // namespace ostrel::search

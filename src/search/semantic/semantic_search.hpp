#pragma once

// Semantic search: the chunks whose vectors lie nearest to the embedding of a search text. Two
// stages: the active vector table gives the nearest chunk ids with their cosine distances (those
// farther than `kMaxMatchDistance` dropped), then the chunk rows of those ids, joined with their
// documents and without playbooks, become hits scored min(1, max(0, 1 - distance)), best first.
// Reads only. Each step takes the database lock for its own statements; none is held while the
// search text is at the embedding engine.
//
// A vector counts only when its chunk has a `chunk_embeddings` row naming the table: chunk ids
// are reused, and a deleted chunk's vector can outlive it in the table (the table has no foreign
// key) until the chunk that took its id is embedded.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "database/records/chunk_search_hit.hpp"
#include "database/vec_tables.hpp"
#include "engine/embedding_provider.hpp"
#include "util/result.hpp"

namespace ostrel {
class App;
class Database;
} // namespace ostrel

namespace ostrel::search {

// A candidate survives when its cosine distance is at most this (as a 32-bit float), for the
// models it was measured on (match_distance_bound).
inline constexpr float kMaxMatchDistance = 0.6F;
inline constexpr std::uint64_t kDefaultChunkSearchLimit = 20;

// Appended after "AND NOT " to every hit query: a chunk of a document whose path ends in
// .playbook.md (any ASCII case) is no hit, unless the file's whole name is .playbook.md.
inline constexpr std::string_view PLAYBOOK_EXCLUSION =
    "(d.file_path LIKE '%.playbook.md' AND d.file_path NOT LIKE '%/.playbook.md')";

// One candidate of the vector table: the chunk and its cosine distance.
struct NearestChunk {
    std::int64_t chunk_id = 0;
    float distance = 0;

    bool operator==(const NearestChunk&) const = default;
};

// The score of a distance: min(1, max(0, 1 - distance)) in 32-bit floats.
float score_for_distance(float distance);

// The largest distance a hit of the embedding model `model_name` may have: kMaxMatchDistance for
// the families whose similarities it was set for (nomic, e5, bge and gte, whose related texts lie
// well within it); none for any other model, whose similarities spread wider (all-MiniLM-L6-v2
// puts the right note beyond 0.6 for a quarter of a set of questions it ranks first alone), so
// that its nearest chunks are ranked without a bound and only the limit cuts them.
std::optional<float> match_distance_bound(std::string_view model_name);

// The vector query of the active table `table` (already validated) for at most `limit` nearest
// vectors, among the chunks of `document_id` when given: one hold of the lock; an empty table
// answers the empty list without the nearest-neighbour statement. Candidates farther than
// `max_distance` (when there is one), or with no distance (a stored zero vector), are skipped; the
// rest come nearest first.
// Fails with the database's or sqlite-vec's text (a limit above 4096, a vector of the wrong width).
Result<std::vector<NearestChunk>> vector_search_chunks(Database& database, const VecTableName& table,
                                                       const std::vector<float>& query_vector, std::uint64_t limit,
                                                       const std::optional<std::string>& document_id,
                                                       std::optional<float> max_distance = kMaxMatchDistance);

// The search text lower-cased and embedded as a query with `embedder`, then `vector_search_chunks`
// on the active vector table with the bound of the model. The embedder's and the table
// resolution's errors are handed on.
Result<std::vector<NearestChunk>> query_nearest_chunks(Database& database, std::string_view query,
                                                       engine::EmbeddingProvider& embedder, std::uint64_t limit,
                                                       const std::optional<std::string>& document_id,
                                                       std::optional<float> max_distance);

// The hits of `nearest` ("vector"), in one statement: chunks that are gone, documents without an
// index row and playbooks are left out, rows that do not fit the record skipped; sorted by score,
// highest first, equal scores in the statement's order. Fails with the database's text.
Result<std::vector<ChunkSearchHit>> load_chunks_by_ids(Database& database, const std::vector<NearestChunk>& nearest);

// Whether the document has an embedded chunk recorded for the vector table in use; every failure
// answers false (a failed statement is logged).
bool document_has_embeddings(Database& database, std::string_view document_id);

// Whether the setting `indexing_enabled` is exactly "true"; a missing row is off. Fails with the
// database's text, also when the value is not text.
Result<bool> is_indexing_enabled(Database& database);

enum class SearchStatus { Ok, ServiceUnavailable };

struct ChunkSearchResponse {
    std::vector<ChunkSearchHit> results;
    SearchStatus status = SearchStatus::Ok;
};

// {"results", "status": "ok" | "service_unavailable"}.
nlohmann::ordered_json to_json(const ChunkSearchResponse& response);

// The body of `search_chunks`: with indexing off (or its setting unreadable) no results and "ok";
// without a default model, an embedder or a working vector search (each logged as a warning) no
// results and "service_unavailable". Fails only when the hit rows cannot be read.
Result<ChunkSearchResponse> search_chunks(App& app, Database& database, std::string_view query,
                                          std::optional<std::uint64_t> limit);

} // namespace ostrel::search

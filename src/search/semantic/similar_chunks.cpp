/*
 * Finds chunks in other documents that resemble a given one, and tells whether an embedding model
 * is installed. `find_similar_chunks` reads the chunk's text, embeds it anew instead of fetching a
 * stored vector, and passes the result to `nearest_chunks_in_other_documents`. There a single
 * statement returns distance and row together, so each hit is scored as it is read and no second
 * lookup by id is needed. The lock is taken separately for each read, which leaves it free while
 * the text is being embedded.
 */
#include "search/semantic/similar_chunks.hpp"

#include <algorithm>
#include <limits>

#include "database/database.hpp"
#include "embeddings/active_vec_table.hpp"
#include "embeddings/embedding_models.hpp"
#include "embeddings/embedding_text.hpp"
#include "engine/embedding_server.hpp"
#include "engine/installed_model.hpp"
#include "search/semantic/semantic_search.hpp"

namespace ostrel::search {

namespace {

// Expects SQL with the chunk id as ?1 and the wanted text in column 0. A missing row is turned
// into an error here, because stepping past the end is not one by itself. The lock is released on
// return.
Result<std::string> read_chunk_text(Database& database, std::string_view sql, std::int64_t chunk_id)
{
    auto connection = database.lock();
    auto statement = OSTREL_TRY(connection->prepare(sql));
    OSTREL_TRY_VOID(statement.bind(1, chunk_id));
    if (!OSTREL_TRY(statement.step()))
        return fail("Query returned no rows");
    return statement.get<std::string>(0);
}

// Column positions follow the SELECT in `nearest_chunks_in_other_documents`, with the distance in
// second place. A column that fails to convert gives nullopt, and the caller leaves that row out
// and carries on.
std::optional<ChunkSearchHit> read_semantic_hit(const Statement& row)
{
    auto chunk_id = row.get<std::int64_t>(0);
    auto distance = row.get<std::optional<double>>(1);
    auto document_id = row.get<std::string>(2);
    auto content = row.get<std::string>(3);
    auto section_path = row.get<std::optional<std::string>>(4);
    auto start_offset = row.get<std::optional<std::int32_t>>(5);
    auto end_offset = row.get<std::optional<std::int32_t>>(6);
    auto title = row.get<std::string>(7);
    auto file_path = row.get<std::optional<std::string>>(8);
    if (!chunk_id || !distance || !document_id || !content || !section_path || !start_offset || !end_offset ||
        !title || !file_path)
        return std::nullopt;
    // A zero vector has no distance (NULL): no score, so no hit.
    if (!*distance)
        return std::nullopt;
    ChunkSearchHit hit;
    hit.chunk_id = *chunk_id;
    hit.document_id = std::move(*document_id);
    hit.document_title = std::move(*title);
    hit.file_path = std::move(*file_path);
    hit.content = std::move(*content);
    hit.section_path = std::move(*section_path);
    hit.start_offset = *start_offset;
    hit.end_offset = *end_offset;
    // Uses the same scoring as the text search, so a distance of 0.25 scores 0.75 in both.
    hit.score = score_for_distance(static_cast<float>(**distance));
    hit.match_type = "semantic";
    return hit;
}

} // namespace

Result<std::string> load_chunk_content(Database& database, std::int64_t chunk_id)
{
    // The context is added to whatever error comes back, so a statement that fails carries it as
    // well as a missing row.
    return OSTREL_TRY_CTX(read_chunk_text(database, "SELECT content FROM chunks WHERE id = ?1", chunk_id),
                          "Chunk not found");
}

Result<std::string> load_chunk_document_id(Database& database, std::int64_t chunk_id)
{
    return read_chunk_text(database, "SELECT document_id FROM chunks WHERE id = ?1", chunk_id);
}

Result<std::vector<ChunkSearchHit>> nearest_chunks_in_other_documents(Database& database, const VecTableName& table,
                                                                      const std::vector<float>& query_vector,
                                                                      std::int64_t chunk_id,
                                                                      std::string_view document_id, std::uint64_t limit,
                                                                      std::optional<float> max_distance)
{
    // The vector table is the inner query's only table, so it takes the count from `k`; the
    // candidates are narrowed to other documents' chunks before the nearest are chosen.
    auto connection = database.lock();
    // Parameters are numbered because they appear in a different order from the one they are bound
    // in. Playbooks are excluded inside the candidate set: were they removed afterwards, a `k` of
    // 10 with four playbooks among the nearest would leave six hits. The outer ORDER BY is needed
    // since a join does not promise to keep the inner query's order.
    auto statement = OSTREL_TRY(connection->prepare(str_cat(
        "SELECT v.chunk_id, v.distance, c.document_id, c.content, c.section_path, c.start_offset, c.end_offset, "
        "d.title, d.file_path\n"
        "FROM (SELECT chunk_id, distance FROM ", table.quoted(), "\n"
        "  WHERE embedding MATCH ?1 AND k = ?4\n"
        "  AND chunk_id IN (SELECT e.chunk_id FROM chunk_embeddings e\n"
        "    JOIN chunks c ON c.id = e.chunk_id\n"
        "    JOIN document_index d ON c.document_id = d.id\n"
        "    WHERE e.vec_table = ?5 AND c.id != ?2 AND c.document_id != ?3\n"
        "    AND NOT ", PLAYBOOK_EXCLUSION, ")) v\n"
        "JOIN chunks c ON v.chunk_id = c.id\n"
        "JOIN document_index d ON c.document_id = d.id\n"
        "ORDER BY v.distance")));
    OSTREL_TRY_VOID(statement.bind_floats(1, query_vector));
    OSTREL_TRY_VOID(statement.bind(2, chunk_id));
    OSTREL_TRY_VOID(statement.bind(3, document_id));
    // Capped before the cast for the same reason as in `vector_search_chunks`: a huge limit must
    // not turn negative.
    OSTREL_TRY_VOID(statement.bind(
        4, static_cast<std::int64_t>(std::min<std::uint64_t>(limit, std::numeric_limits<std::int64_t>::max()))));
    OSTREL_TRY_VOID(statement.bind(5, table.text()));

    std::vector<ChunkSearchHit> hits;
    while (OSTREL_TRY(statement.step())) {
        auto hit = read_semantic_hit(statement);
        // The bound is tested on the score. With 0.6, a distance of 0.55 scores 0.45 and stays,
        // while 0.65 scores 0.35 and goes. Both sides are worked out as 1 minus a 32-bit float, so
        // a distance exactly at the bound is kept.
        if (hit && (!max_distance || hit->score >= 1.0F - *max_distance))
            hits.push_back(std::move(*hit));
    }
    return hits;
}

Result<std::vector<ChunkSearchHit>> find_similar_chunks(App& app, Database& database, std::int64_t chunk_id,
                                                        std::optional<std::uint64_t> limit)
{
    // Read first, so an unknown chunk id fails before any model is loaded or text embedded.
    const std::string content = OSTREL_TRY(load_chunk_content(database, chunk_id));
    const EmbeddingModel model = OSTREL_TRY(load_default_embedding_model(database));
    auto embedder = OSTREL_TRY(engine::local_embedder_for_model(app, model.name));
    const auto vector = OSTREL_TRY(embedder->embed_text(embeddings::lower_case_for_embedding(content)));
    const auto table = OSTREL_TRY(embeddings::resolve_active_vec_table(database));
    // A read of its own, made after the embedding. If the chunk was deleted in the meantime, this
    // fails and no search is run without a document to exclude.
    const std::string document_id = OSTREL_TRY(load_chunk_document_id(database, chunk_id));
    return nearest_chunks_in_other_documents(database, table, vector, chunk_id, document_id,
                                             limit.value_or(kDefaultSimilarLimit), match_distance_bound(model.name));
}

Result<bool> is_embedding_model_ready(App& app, std::string_view model_name)
{
    const auto folder = OSTREL_TRY(engine::models_dir(app));
    const auto installed = engine::find_installed_model(folder, model_name);
    // A model that is not installed and one installed with another role both answer false; neither
    // is an error.
    return installed && installed->metadata.role == models::ModelRole::Embedding;
}

} // namespace ostrel::search

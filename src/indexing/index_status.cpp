#include "indexing/index_status.hpp"

#include <charconv>

#include "database/database.hpp"
#include "embeddings/active_vec_table.hpp"

namespace ostrel::indexing {

namespace {

constexpr const char* kModelColumns = "SELECT id, name, provider, dimensions, is_default, is_available FROM embedding_models";

Result<EmbeddingModel> read_model(const Statement& row)
{
    EmbeddingModel model;
    model.id = OSTREL_TRY(row.get<std::int64_t>(0));
    model.name = OSTREL_TRY(row.get<std::string>(1));
    model.provider = OSTREL_TRY(row.get<std::string>(2));
    model.dimensions = OSTREL_TRY(row.get<std::int32_t>(3));
    model.is_default = OSTREL_TRY(row.get<bool>(4));
    model.is_available = OSTREL_TRY(row.get<bool>(5));
    return model;
}

Result<std::int64_t> count_for_document(Connection& connection, const char* sql, std::string_view document_id)
{
    auto statement = OSTREL_TRY(connection.prepare(sql));
    OSTREL_TRY_VOID(statement.bind(1, document_id));
    if (!OSTREL_TRY(statement.step()))
        return fail("Query returned no rows");
    return statement.get<std::int64_t>(0);
}

Result<std::int64_t> read_indexing_stat(Connection& connection, std::string_view key)
{
    auto statement = OSTREL_TRY(connection.prepare("SELECT value FROM indexing_stats WHERE key = ?1"));
    OSTREL_TRY_VOID(statement.bind(1, key));
    if (!OSTREL_TRY(statement.step()))
        return fail("Query returned no rows");
    return statement.get<std::int64_t>(0);
}

// The vector width a table name stands for ("vec_chunks_1024" -> 1024).
std::int64_t table_width(const VecTableName& table)
{
    const std::string_view digits = std::string_view(table.text()).substr(k_vec_table_prefix.size());
    std::int64_t width = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), width);
    return width;
}

} // namespace

nlohmann::ordered_json to_json(const DocumentEmbeddingStats& stats)
{
    nlohmann::ordered_json out;
    out["documentId"] = stats.document_id;
    out["totalChunks"] = stats.total_chunks;
    out["embeddedChunks"] = stats.embedded_chunks;
    out["modelsUsed"] = stats.models_used;
    return out;
}

nlohmann::ordered_json to_json(const IndexingStats& stats)
{
    nlohmann::ordered_json out;
    out["totalDocuments"] = stats.total_documents;
    out["chunkedDocuments"] = stats.chunked_documents;
    out["embeddedDocuments"] = stats.embedded_documents;
    out["totalChunks"] = stats.total_chunks;
    out["embeddedChunks"] = stats.embedded_chunks;
    out["queuePending"] = stats.queue_pending;
    out["queueProcessing"] = stats.queue_processing;
    return out;
}

Result<DocumentEmbeddingStats> load_document_embedding_stats(Database& database, std::string_view document_id)
{
    auto connection = database.lock();
    DocumentEmbeddingStats stats;
    stats.document_id = std::string(document_id);
    stats.total_chunks =
        OSTREL_TRY(count_for_document(*connection, "SELECT COUNT(*) FROM chunks WHERE document_id = ?1", document_id));
    stats.embedded_chunks = OSTREL_TRY(count_for_document(
        *connection,
        "SELECT COUNT(DISTINCT ce.chunk_id) FROM chunk_embeddings ce JOIN chunks c ON c.id = ce.chunk_id "
        "WHERE c.document_id = ?1",
        document_id));
    auto names = OSTREL_TRY(connection->prepare(
        "SELECT DISTINCT m.name FROM chunk_embeddings ce JOIN chunks c ON c.id = ce.chunk_id "
        "JOIN embedding_models m ON m.id = ce.model_id WHERE c.document_id = ?1"));
    OSTREL_TRY_VOID(names.bind(1, document_id));
    while (OSTREL_TRY(names.step()))
        stats.models_used.push_back(OSTREL_TRY(names.get<std::string>(0)));
    return stats;
}

Result<std::int64_t> count_document_embeddings(Database& database, std::string_view document_id)
{
    auto connection = database.lock();
    return count_for_document(*connection,
                              "SELECT COUNT(*) FROM chunk_embeddings ce JOIN chunks c ON c.id = ce.chunk_id "
                              "WHERE c.document_id = ?1",
                              document_id);
}

IndexingStats load_indexing_stats(Database& database)
{
    auto connection = database.lock();
    IndexingStats stats;
    stats.queue_pending =
        connection->query_int64("SELECT COUNT(*) FROM indexing_queue WHERE status = 'pending'").value_or(0);
    stats.queue_processing =
        connection->query_int64("SELECT COUNT(*) FROM indexing_queue WHERE status = 'processing'").value_or(0);
    const std::pair<const char*, std::int64_t*> counters[] = {
        {"total_documents", &stats.total_documents}, {"chunked_documents", &stats.chunked_documents},
        {"embedded_documents", &stats.embedded_documents}, {"total_chunks", &stats.total_chunks},
        {"embedded_chunks", &stats.embedded_chunks},
    };
    for (const auto& [key, value] : counters)
        *value = read_indexing_stat(*connection, key).value_or(0);
    return stats;
}

Result<std::vector<EmbeddingModel>> list_available_embedding_models(Database& database)
{
    auto connection = database.lock();
    auto statement = OSTREL_TRY(
        connection->prepare(std::string(kModelColumns) + " WHERE is_available = 1 ORDER BY is_default DESC, name ASC"));
    std::vector<EmbeddingModel> models;
    while (OSTREL_TRY(statement.step()))
        models.push_back(OSTREL_TRY(read_model(statement)));
    return models;
}

Result<EmbeddingModel> query_default_embedding_model(Database& database)
{
    auto connection = database.lock();
    auto statement = OSTREL_TRY(connection->prepare(std::string(kModelColumns) + " WHERE is_default = 1"));
    if (!OSTREL_TRY(statement.step()))
        return fail("Query returned no rows");
    return read_model(statement);
}

Result<void> set_default_model_by_name(Database& database, std::string_view name)
{
    return database.transaction([&](Connection& connection) -> Result<void> {
        // The table in use is resolved before the default changes: without a valid setting it
        // is the present default model's.
        const VecTableName table = OSTREL_TRY(embeddings::resolve_active_vec_table(connection));
        auto cleared = OSTREL_TRY(connection.prepare("UPDATE embedding_models SET is_default = 0"));
        OSTREL_TRY(cleared.execute());
        auto chosen = OSTREL_TRY(connection.prepare(
            "UPDATE embedding_models SET is_default = 1 WHERE name = ?1 RETURNING dimensions"));
        OSTREL_TRY_VOID(chosen.bind(1, name));
        if (!OSTREL_TRY(chosen.step()))
            return fail("Model not found: ", name);
        const auto dimensions = OSTREL_TRY(chosen.get<std::optional<std::int64_t>>(0));
        OSTREL_TRY(chosen.step());
        if (dimensions != table_width(table))
            return fail("Model ", name, " makes vectors of ", dimensions ? std::to_string(*dimensions) : "unknown",
                        " dimensions, but the index holds vectors of ", table_width(table),
                        ". Switch the embedding model instead, which re-embeds your documents with it.");
        return ok();
    });
}

} // namespace ostrel::indexing

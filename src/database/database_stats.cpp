#include "database/database_stats.hpp"

#include "database/database.hpp"

namespace ostrel {

Result<DatabaseStats> collect_database_stats(Database& database)
{
    auto connection = database.lock();
    DatabaseStats stats;
    stats.document_count = OSTREL_TRY(connection->query_int64("SELECT COUNT(*) FROM document_index"));
    stats.chunk_count = OSTREL_TRY(connection->query_int64("SELECT COUNT(*) FROM chunks"));
    stats.embedding_count = OSTREL_TRY(connection->query_int64("SELECT COUNT(*) FROM chunk_embeddings"));
    stats.message_count = OSTREL_TRY(connection->query_int64("SELECT COUNT(*) FROM chat_messages"));
    std::int64_t page_count = OSTREL_TRY(connection->query_int64("PRAGMA page_count"));
    std::int64_t page_size = OSTREL_TRY(connection->query_int64("PRAGMA page_size"));
    // Free pages count too, so deleting rows alone does not lower this: 1000 pages of 4096 bytes
    // give 4096000 either way.
    stats.db_size_bytes = page_count * page_size;
    return stats;
}

nlohmann::ordered_json to_json(const DatabaseStats& stats)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["documentCount"] = stats.document_count;
    out["chunkCount"] = stats.chunk_count;
    out["embeddingCount"] = stats.embedding_count;
    out["messageCount"] = stats.message_count;
    out["dbSizeBytes"] = stats.db_size_bytes;
    return out;
}

} // namespace ostrel

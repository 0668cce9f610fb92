/*
 * Rebuilds stored counters with one SQL batch, which one entry point runs on the caller's
 * connection and the other wraps in a transaction.
 */
#include "database/indexing_stats_refresh.hpp"

#include "database/database.hpp"

namespace ostrel {

namespace {

// An UPDATE changes only rows that exist, so a key missing from indexing_stats stays missing
// without an error. A document with 3 chunks and 2 chunk_embeddings rows for them adds 1 to
// chunked_documents and embedded_documents, 3 to total_chunks and 2 to embedded_chunks.
constexpr std::string_view k_counter_refresh = R"sql(
UPDATE indexing_stats SET value = (SELECT COUNT(*) FROM document_index), updated_at = datetime('now')
WHERE key = 'total_documents';
UPDATE indexing_stats SET value = (SELECT COUNT(DISTINCT document_id) FROM chunks), updated_at = datetime('now')
WHERE key = 'chunked_documents';
UPDATE indexing_stats SET value = (
    SELECT COUNT(DISTINCT c.document_id) FROM chunks AS c JOIN chunk_embeddings AS ce ON ce.chunk_id = c.id
), updated_at = datetime('now')
WHERE key = 'embedded_documents';
UPDATE indexing_stats SET value = (SELECT COUNT(*) FROM chunks), updated_at = datetime('now')
WHERE key = 'total_chunks';
UPDATE indexing_stats SET value = (SELECT COUNT(*) FROM chunk_embeddings), updated_at = datetime('now')
WHERE key = 'embedded_chunks';
)sql";

} // namespace

Result<void> recalculate_indexing_stats_in(Connection& connection)
{
    return connection.execute_batch(k_counter_refresh);
}

Result<void> recalculate_indexing_stats(Database& database)
{
    return database.transaction([](Connection& connection) { return recalculate_indexing_stats_in(connection); });
}

} // namespace ostrel

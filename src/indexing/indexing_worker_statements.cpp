/*
 * Answers questions about a document's rows in the index tables and marks their outcome, with two
 * small helpers for the one-parameter statements. The lock ends with each call, so an answer can
 * be out of date by the time the caller acts on it. An unknown document id is no error: the
 * questions answer false or empty, and the updates change no row.
 */
#include "indexing/indexing_worker_statements.hpp"

#include <string>

#include "database/database.hpp"

namespace ostrel::indexing {

namespace {

Result<bool> exists(Database& database, const char* sql, std::string_view document_id)
{
    auto connection = database.lock();
    auto statement = OSTREL_TRY(connection->prepare(sql));
    OSTREL_TRY_VOID(statement.bind(1, document_id));
    // SELECT EXISTS yields one row holding 0 or 1 even when nothing matches, so a missing row here
    // is a failure, not a false.
    if (!OSTREL_TRY(statement.step()))
        return fail("Query returned no rows");
    return statement.get<bool>(0);
}

Result<std::int64_t> update_document(Database& database, const char* sql, std::string_view document_id)
{
    auto connection = database.lock();
    auto statement = OSTREL_TRY(connection->prepare(sql));
    OSTREL_TRY_VOID(statement.bind(1, document_id));
    return statement.execute();
}

} // namespace

Result<bool> document_exists(Database& database, std::string_view document_id)
{
    return exists(database, "SELECT EXISTS(SELECT 1 FROM document_index WHERE id = ?1)", document_id);
}

Result<std::vector<std::int64_t>> list_unembedded_chunk_ids(Database& database, std::string_view document_id)
{
    auto connection = database.lock();
    // The left join leaves ce.chunk_id NULL for a chunk without a partner row: of chunks 1, 2 and
    // 3 with embeddings for 1 and 3, only 2 is listed.
    auto statement = OSTREL_TRY(connection->prepare(
        "SELECT c.id FROM chunks c LEFT JOIN chunk_embeddings ce ON c.id = ce.chunk_id "
        "WHERE c.document_id = ?1 AND ce.chunk_id IS NULL"));
    OSTREL_TRY_VOID(statement.bind(1, document_id));
    std::vector<std::int64_t> ids;
    while (OSTREL_TRY(statement.step()))
        ids.push_back(OSTREL_TRY(statement.get<std::int64_t>(0)));
    return ids;
}

Result<bool> has_unembedded_chunks(Database& database, std::string_view document_id)
{
    // The same test as in list_unembedded_chunk_ids, so the two must change together. A document
    // without chunks gives false.
    return exists(database,
                  "SELECT EXISTS(SELECT 1 FROM chunks c LEFT JOIN chunk_embeddings ce ON c.id = ce.chunk_id "
                  "WHERE c.document_id = ?1 AND ce.chunk_id IS NULL)",
                  document_id);
}

Result<void> mark_document_embedded(Database& database, std::string_view document_id)
{
    OSTREL_TRY(update_document(database,
                               "UPDATE document_index SET embed_status = 'embedded', index_error = NULL, "
                               "index_status = CASE index_status WHEN 'error' THEN 'indexed' ELSE index_status END "
                               "WHERE id = ?1",
                               document_id));
    return ok();
}

Result<void> mark_document_failed(Database& database, std::string_view document_id, std::string_view message)
{
    auto connection = database.lock();
    auto statement = OSTREL_TRY(connection->prepare(
        "UPDATE document_index SET index_status = 'error', index_error = ?2, updated_at = datetime('now') WHERE id = ?1"));
    OSTREL_TRY_VOID(statement.bind_all(document_id, message));
    OSTREL_TRY(statement.execute());
    return ok();
}

Result<std::int64_t> mark_document_embedded_once(Database& database, std::string_view document_id)
{
    // The second condition makes a repeated call give 0, so the count tells whether this call made
    // the change.
    return update_document(
        database, "UPDATE document_index SET embed_status = 'embedded' WHERE id = ?1 AND embed_status != 'embedded'",
        document_id);
}

} // namespace ostrel::indexing

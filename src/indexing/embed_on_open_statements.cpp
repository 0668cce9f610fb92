/*
 * Writes the index row of an editor-only document and later marks it embedded. Both methods answer
 * with the number of rows changed, which lets the caller tell a refused or vanished row from an
 * SQL error.
 */
#include "indexing/embed_on_open_statements.hpp"

#include "database/database.hpp"
#include "documents/document_details.hpp"
#include "util/content_hash.hpp"

namespace ostrel::indexing {

Result<bool> upsert_buffer_index_row(Database& database, const BufferDocument& document)
{
    // Hash, size and word count are worked out before the lock is taken, so a long text does not
    // keep the connection busy.
    const std::string hash = sha256_hex(document.content);
    const auto size = static_cast<std::int64_t>(document.content.size());
    const auto words = static_cast<std::int64_t>(documents::count_words(document.content));
    auto connection = database.lock();
    // The WHERE of the update keeps a file's row out of reach in the same statement that finds it.
    auto statement = OSTREL_TRY(connection->prepare(
        "INSERT INTO document_index (id, file_path, file_name, file_hash, file_size, file_modified_at, title,\n"
        "    word_count, index_status, last_indexed_at, created_at, updated_at)\n"
        "VALUES (?1, ?2, ?3, ?4, ?5, datetime('now'), ?6, ?7, 'indexed', datetime('now'), datetime('now'),\n"
        "    datetime('now'))\n"
        "ON CONFLICT(id) DO UPDATE SET file_hash = excluded.file_hash, file_size = excluded.file_size,\n"
        "    file_modified_at = datetime('now'), title = excluded.title, word_count = excluded.word_count,\n"
        "    index_status = 'indexed', last_indexed_at = datetime('now'), updated_at = datetime('now')\n"
        "WHERE substr(document_index.file_path, 1, 10) = 'virtual://'"));
    // The title is bound twice: as ?3 it fills file_name, as ?6 the title.
    OSTREL_TRY_VOID(statement.bind_all(document.id, document.path, document.title, hash, size, document.title, words));
    // An id already held by a row with another path prefix updates nothing, so 0 rows gives false
    // rather than an error.
    return OSTREL_TRY(statement.execute()) > 0;
}

Result<std::int64_t> mark_open_document_embedded(Database& database, std::string_view document_id)
{
    auto connection = database.lock();
    auto statement = OSTREL_TRY(connection->prepare(
        "UPDATE document_index SET embed_status = 'embedded', last_embedded_at = datetime('now') WHERE id = ?1"));
    OSTREL_TRY_VOID(statement.bind(1, document_id));
    // 0 means that no row has this id any more.
    return OSTREL_TRY(statement.execute());
}

} // namespace ostrel::indexing

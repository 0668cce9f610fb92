#include "filesystem/scan/document_index_rows.hpp"

#include "database/database.hpp"

namespace ostrel {

Result<std::optional<std::string>> select_document_id_by_path(Database& database, std::string_view path)
{
    auto connection = database.lock();
    auto statement = OSTREL_TRY(connection->prepare("SELECT id FROM document_index WHERE file_path = ?1"));
    OSTREL_TRY_VOID(statement.bind(1, path));
    if (!OSTREL_TRY(statement.step()))
        return std::optional<std::string>();
    return std::optional(OSTREL_TRY(statement.get<std::string>(0)));
}

Result<bool> document_id_exists(Database& database, std::string_view id)
{
    auto connection = database.lock();
    auto statement = OSTREL_TRY(connection->prepare("SELECT id FROM document_index WHERE id = ?1"));
    OSTREL_TRY_VOID(statement.bind(1, id));
    return statement.step();
}

Result<void> insert_document_index_row(Database& database, const DocumentIndexRow& row)
{
    auto connection = database.lock();
    auto statement = OSTREL_TRY(connection->prepare(
        "INSERT INTO document_index (id, file_path, file_name, file_hash, file_size, file_modified_at, title, "
        "category, tags, summary, word_count, index_status, last_indexed_at, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, 'indexed', ?12, ?12, ?12)"));
    OSTREL_TRY_VOID(statement.bind_all(row.id, row.file_path, row.file_name, row.file_hash, row.file_size,
                                       row.file_modified_at, row.title, row.category, row.tags, row.summary,
                                       row.word_count, row.now));
    OSTREL_TRY(statement.execute());
    return ok();
}

Result<std::int64_t> update_document_index_row(Database& database, const DocumentIndexRow& row)
{
    auto connection = database.lock();
    auto statement = OSTREL_TRY(connection->prepare(
        "UPDATE document_index SET file_path = ?1, file_name = ?2, file_hash = ?3, file_size = ?4, "
        "file_modified_at = ?5, title = ?6, updated_at = ?7 WHERE id = ?8"));
    OSTREL_TRY_VOID(statement.bind_all(row.file_path, row.file_name, row.file_hash, row.file_size,
                                       row.file_modified_at, row.title, row.now, row.id));
    return statement.execute();
}

} // namespace ostrel

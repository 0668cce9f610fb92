/*
 * Runs the SQL that keeps the document index, its chunks and the indexing queue in step with file
 * changes. Each function takes the database, prepares its statement, binds the caller's values and
 * hands any database error back as a failed result. They share no state beyond the database, so a
 * sequence of calls is not atomic: other users of the database can get in between two of them.
 */
#include "filesystem/watch/dispatch_statements.hpp"

#include "database/database.hpp"
#include "util/str_cat.hpp"
#include "util/workspace_path.hpp"

namespace ostrel {

Result<std::map<std::string, std::string>> lookup_document_ids_by_path(Database& database,
                                                                       std::span<const std::string> paths)
{
    std::map<std::string, std::string> ids;
    // Groups bound the number of placeholders per statement: 1200 paths run as 500, 500 and 200.
    // The lock is taken anew for each group. No paths means no statement and an empty map.
    for (std::size_t start = 0; start < paths.size(); start += kPathLookupGroup) {
        const auto group = paths.subspan(start, std::min(kPathLookupGroup, paths.size() - start));
        std::string placeholders;
        for (std::size_t index = 0; index < group.size(); ++index)
            placeholders += index == 0 ? "?" : ",?";
        auto connection = database.lock();
        auto statement = OSTREL_TRY(connection->prepare(
            str_cat("SELECT file_path, id FROM document_index WHERE file_path IN (", placeholders, ")")));
        // SQLite numbers parameters from 1, hence the shift from the group's index.
        for (std::size_t index = 0; index < group.size(); ++index)
            OSTREL_TRY_VOID(statement.bind(static_cast<int>(index + 1), group[index]));
        while (OSTREL_TRY(statement.step())) {
            auto path = OSTREL_TRY(statement.get<std::string>(0));
            // A path without a row simply has no key in the result, so callers must check for it.
            ids[std::move(path)] = OSTREL_TRY(statement.get<std::string>(1));
        }
    }
    return ids;
}

Result<bool> index_entry_exists(Database& database, std::string_view document_id, std::string_view path)
{
    auto connection = database.lock();
    auto statement = OSTREL_TRY(connection->prepare("SELECT 1 FROM document_index WHERE id = ?1 AND file_path = ?2"));
    OSTREL_TRY_VOID(statement.bind_all(document_id, path));
    // The first step tells whether a row was found; a row with the id but another path gives
    // false.
    return statement.step();
}

Result<std::vector<IndexRowRef>> list_index_rows_under_folder(Database& database, std::string_view folder)
{
    const FolderLikePattern like = build_folder_like_pattern(folder);
    auto connection = database.lock();
    // LIKE ignores ASCII letter case by default in SQLite, so the substr comparison repeats the
    // prefix test exactly: a row under "/Notes/" passes LIKE for "/notes/" but fails here.
    auto statement = OSTREL_TRY(connection->prepare(str_cat(
        "SELECT id, file_path FROM document_index WHERE file_path LIKE ?1", kLikeEscapeClause,
        " AND substr(file_path, 1, length(?2)) = ?2")));
    OSTREL_TRY_VOID(statement.bind_all(like.pattern, like.prefix));
    std::vector<IndexRowRef> rows;
    while (OSTREL_TRY(statement.step())) {
        IndexRowRef row;
        row.id = OSTREL_TRY(statement.get<std::string>(0));
        row.file_path = OSTREL_TRY(statement.get<std::string>(1));
        rows.push_back(std::move(row));
    }
    return rows;
}

Result<std::int64_t> update_moved_file_path(Database& database, std::string_view new_path, std::string_view file_name,
                                            std::string_view old_path)
{
    auto connection = database.lock();
    auto statement = OSTREL_TRY(connection->prepare(
        "UPDATE document_index SET file_path = ?1, file_name = ?2, updated_at = datetime('now') WHERE file_path = ?3"));
    OSTREL_TRY_VOID(statement.bind_all(new_path, file_name, old_path));
    // The row is changed in place and keeps its id. When no row has the old path the result is 0,
    // which is a success and not an error.
    return statement.execute();
}

Result<std::int64_t> read_embedded_documents_stat(Database& database)
{
    auto connection = database.lock();
    auto statement =
        OSTREL_TRY(connection->prepare("SELECT value FROM indexing_stats WHERE key = 'embedded_documents'"));
    // A missing counter row is reported as an error, so it cannot be mistaken for a count of zero.
    if (!OSTREL_TRY(statement.step()))
        return fail("Query returned no rows");
    return statement.get<std::int64_t>(0);
}

Result<void> enqueue_chunk_jobs_batch(Database& database, std::span<const std::string> document_ids,
                                      std::string_view operation, std::int64_t priority)
{
    return database.transaction([&](Connection& connection) -> Result<void> {
        // The conflict rule covers pending rows only, so a job of the same document and operation
        // in another status does not block a new pending one. A pending job of priority 5 stays at
        // 5 when 3 arrives and rises to 8 when 8 arrives.
        auto statement = OSTREL_TRY(connection.prepare(
            "INSERT INTO indexing_queue (document_id, operation, priority, model_id, status) "
            "VALUES (?1, ?2, ?3, NULL, 'pending') "
            "ON CONFLICT(document_id, operation) WHERE status = 'pending' DO UPDATE SET "
            "priority = MAX(priority, excluded.priority)"));
        for (const std::string& id : document_ids) {
            OSTREL_TRY_VOID(statement.bind_all(id, operation, priority));
            // Returning the error from inside the callback is what makes the transaction roll back
            // the earlier inserts.
            OSTREL_TRY(statement.execute());
        }
        return ok();
    });
}

Result<void> clear_document_chunks(Database& database, std::string_view document_id)
{
    auto connection = database.lock();
    // Both statements run under one lock, in this order; if the deletion fails, the status is left
    // untouched.
    for (std::string_view sql :
         {"DELETE FROM chunks WHERE document_id = ?1", "UPDATE document_index SET embed_status = NULL WHERE id = ?1"}) {
        auto statement = OSTREL_TRY(connection->prepare(sql));
        OSTREL_TRY_VOID(statement.bind(1, document_id));
        OSTREL_TRY(statement.execute());
    }
    return ok();
}

} // namespace ostrel

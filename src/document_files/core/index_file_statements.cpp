/*
 * Runs the SQL by which indexing one file reads and changes `document_index`. Functions that take
 * a Database either hold its lock for one query or open a joined transaction; the local helpers
 * that take a Connection do no locking, so they can be strung together inside one. Both row writes
 * use the same upsert and then read the row back by path, since the stored row can differ from the
 * values handed in.
 */
#include "document_files/core/index_file_statements.hpp"

#include "database/database.hpp"
#include "filesystem/scan/id_location.hpp"
#include "util/str_cat.hpp"

namespace ostrel::document_files {

namespace {

constexpr std::string_view kSelectIndexedId = "SELECT id FROM document_index WHERE file_path = ?1";

// Only a clash on file_path is handled, so that column has to be unique; a clash on another unique
// column still comes back as an error. With row 'a' at /n.md, writing id 'b' for /n.md refreshes
// row 'a' and leaves its id alone, so a caller has to compare the id it gets back.
constexpr std::string_view kUpsertIndexedDocument =
    "INSERT INTO document_index (\n"
    "    id, file_path, file_name, file_hash, file_size, file_modified_at,\n"
    "    title, category, tags, summary, word_count,\n"
    "    index_status, last_indexed_at, created_at, updated_at\n"
    ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, 'indexed', ?12, ?12, ?12)\n"
    "ON CONFLICT(file_path) DO UPDATE SET\n"
    "    file_hash = excluded.file_hash,\n"
    "    file_size = excluded.file_size,\n"
    "    file_modified_at = excluded.file_modified_at,\n"
    "    title = excluded.title,\n"
    "    category = excluded.category,\n"
    "    tags = excluded.tags,\n"
    "    summary = excluded.summary,\n"
    "    word_count = excluded.word_count,\n"
    "    index_status = 'indexed',\n"
    "    last_indexed_at = excluded.last_indexed_at,\n"
    "    updated_at = excluded.updated_at";

// The first column of the first row as text, or nothing when there is no row.
template <class... Values>
Result<std::optional<std::string>> first_text(Database& database, std::string_view sql, const Values&... values)
{
    // Declared before the statement so that it outlives it: locals are destroyed in reverse order.
    auto locked = database.lock();
    auto statement = OSTREL_TRY(locked->prepare(sql));
    OSTREL_TRY_VOID(statement.bind_all(values...));
    if (!OSTREL_TRY(statement.step()))
        return std::optional<std::string>();
    return std::optional<std::string>(OSTREL_TRY(statement.get<std::string>(0)));
}

Result<std::optional<DocumentIndexEntry>> find_row_by_path(Connection& connection, std::string_view path)
{
    const std::string sql = str_cat("SELECT ", DOCUMENT_INDEX_COLUMNS, " FROM document_index WHERE file_path = ?1");
    auto statement = OSTREL_TRY(connection.prepare(sql));
    OSTREL_TRY_VOID(statement.bind(1, path));
    if (!OSTREL_TRY(statement.step()))
        return std::optional<DocumentIndexEntry>();
    return std::optional<DocumentIndexEntry>(OSTREL_TRY(document_index_row_from_sql(statement)));
}

Result<void> upsert_row(Connection& connection, const IndexedDocumentValues& values)
{
    auto statement = OSTREL_TRY(connection.prepare(kUpsertIndexedDocument));
    // The order follows ?1 to ?12 in the SQL. 'indexed' is a literal there and takes no number, so
    // word_count is ?11 and now, used for three columns, is ?12.
    OSTREL_TRY_VOID(statement.bind_all(values.id, values.file_path, values.file_name, values.file_hash,
                                       values.file_size, values.file_modified_at, values.title, values.category,
                                       values.tags, values.summary, values.word_count, values.now));
    OSTREL_TRY(statement.execute());
    return ok();
}

// Same query as select_indexed_id, but on the caller's connection, so the check belongs to the
// transaction that then writes.
Result<std::optional<std::string>> path_row_id(Connection& connection, std::string_view path)
{
    auto statement = OSTREL_TRY(connection.prepare(kSelectIndexedId));
    OSTREL_TRY_VOID(statement.bind(1, path));
    if (!OSTREL_TRY(statement.step()))
        return std::optional<std::string>();
    return std::optional<std::string>(OSTREL_TRY(statement.get<std::string>(0)));
}

Result<bool> indexing_switch(Connection& connection)
{
    auto statement = OSTREL_TRY(connection.prepare("SELECT value FROM settings WHERE key = 'indexing_enabled'"));
    if (!OSTREL_TRY(statement.step()))
        return false;
    // Read as optional so that NULL means off. As an error it would also fail the settled write,
    // which reads the switch in its own transaction.
    auto value = OSTREL_TRY(statement.get<std::optional<std::string>>(0));
    return value && *value == "true";
}

} // namespace

Result<std::optional<DocumentIndexEntry>> find_document_by_path(Database& database, std::string_view path)
{
    auto locked = database.lock();
    return find_row_by_path(*locked, path);
}

Result<std::optional<std::string>> select_indexed_id(Database& database, std::string_view path)
{
    return first_text(database, kSelectIndexedId, path);
}

// Asked before rebind_document_path, whose UPDATE would break the uniqueness of file_path if
// another row held the path. With rows a at /x.md and b at /y.md, asking for (/y.md, a) gives b
// and (/x.md, a) gives nothing.
Result<std::optional<std::string>> select_other_indexed_id(Database& database, std::string_view path,
                                                           std::string_view id)
{
    return first_text(database, "SELECT id FROM document_index WHERE file_path = ?1 AND id != ?2", path, id);
}

// The id stays as it is, so chunks, which refer to a document by id, remain attached to the moved
// one.
Result<void> rebind_document_path(Database& database, std::string_view path, std::string_view id)
{
    auto locked = database.lock();
    auto statement = OSTREL_TRY(locked->prepare("UPDATE document_index SET file_path = ?1 WHERE id = ?2"));
    OSTREL_TRY_VOID(statement.bind_all(path, id));
    OSTREL_TRY(statement.execute());
    return ok();
}

Result<DocumentIndexEntry> write_indexed_document(Database& database, const IndexedDocumentValues& values)
{
    // Joined with the row writes of the other files indexed at the same time: one commit for all.
    return database.joined_transaction([&](Connection& connection) -> Result<DocumentIndexEntry> {
        OSTREL_TRY_VOID(upsert_row(connection, values));
        auto entry = OSTREL_TRY(find_row_by_path(connection, values.file_path));
        if (!entry)
            return fail("Failed to retrieve indexed document");
        return std::move(*entry);
    });
}

Result<std::optional<SettledRow>> write_indexed_document_if_settled(Database& database,
                                                                    const IndexedDocumentValues& values)
{
    return database.joined_transaction([&](Connection& connection) -> Result<std::optional<SettledRow>> {
        // Has to come before the upsert, which would refresh the row under its old id without any
        // error.
        if (auto row_id = OSTREL_TRY(path_row_id(connection, values.file_path)); row_id && *row_id != values.id)
            return std::optional<SettledRow>();
        const IdLocation location = OSTREL_TRY(find_live_path_for_id(connection, values.id, values.file_path));
        // A stale row is turned away too, not only a live file: it must first be pointed at this
        // path, which the caller does in its own step.
        if (location.kind != IdLocation::Kind::Unclaimed)
            return std::optional<SettledRow>();
        OSTREL_TRY_VOID(upsert_row(connection, values));
        auto entry = OSTREL_TRY(find_row_by_path(connection, values.file_path));
        if (!entry)
            return fail("Failed to retrieve indexed document");
        const bool switched_on = OSTREL_TRY(indexing_switch(connection));
        return std::optional<SettledRow>(SettledRow{std::move(*entry), switched_on});
    });
}

Result<bool> read_indexing_switch(Database& database)
{
    auto locked = database.lock();
    return indexing_switch(*locked);
}

} // namespace ostrel::document_files

/*
 * Runs the SQL that reads and changes `document_index` and the tables whose rows are filed under a
 * document id. The usual path is to lock the connection, prepare, bind, then step or execute, and
 * the OSTREL_TRY macros hand the first failure back to the caller. Values from callers reach SQL
 * as bound parameters; the text itself is put together from fixed fragments. Purging and resetting
 * go through `run`, which locks afresh for each statement, whereas `delete_document_rows` does all
 * its work inside one transaction.
 */
#include "documents/document_statements.hpp"

#include "database/connection.hpp"
#include "database/database.hpp"
#include "filesystem/frontmatter_block.hpp"
#include "documents/document_records.hpp"
#include "util/str_cat.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::documents {
namespace {

// The count of changed rows is dropped, so a statement that matches no row is a success like any
// other. The SQL must use ?1 for the document id and have no other parameter.
Result<void> run(Database& database, std::string_view sql, std::string_view document_id)
{
    // Locals are destroyed in reverse order, so declaring the connection before the statement
    // keeps the lock held until the statement is gone.
    auto connection = database.lock();
    auto statement = OSTREL_TRY(connection->prepare(sql));
    OSTREL_TRY_VOID(statement.bind(1, document_id));
    OSTREL_TRY(statement.execute());
    return ok();
}

// The last path component, or the whole text when there is none.
std::string file_name_of(std::string_view path)
{
    // "/w/notes/a.md" gives "a.md", and "a.md" has no slash and stays whole. "/w/notes/" leaves
    // nothing after its last slash, so the whole path is returned instead of an empty name.
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return std::string(name.empty() ? path : name);
}

} // namespace

Result<std::vector<std::string>> select_document_ids_under_folder(Database& database, std::string_view folder)
{
    const FolderLikePattern like = build_folder_like_pattern(folder);
    // The closing slash makes the prefix end at a component boundary: "/w/docs" becomes
    // "/w/docs/", which "/w/docs/a.md" begins with but "/w/docs-old/a.md" does not. A folder text
    // that already ends in a slash, such as "/", must not get a second one, or no path would
    // match.
    const std::string prefix = like.folder.ends_with('/') ? like.folder : like.folder + "/";
    auto connection = database.lock();
    auto statement = OSTREL_TRY(connection->prepare(
        str_cat("SELECT id, file_path FROM document_index WHERE file_path LIKE ?1", kLikeEscapeClause)));
    OSTREL_TRY_VOID(statement.bind(1, like.pattern));
    std::vector<std::string> ids;
    while (OSTREL_TRY(statement.step())) {
        // The id is read before the path is tested, so an unreadable id fails the listing even for
        // a row the prefix test would have dropped. An unreadable path only leaves out its own
        // row.
        auto id = OSTREL_TRY(statement.get<std::string>(0));
        const auto path = statement.get<std::string>(1);
        if (path && path->starts_with(prefix))
            ids.push_back(std::move(id));
    }
    return ids;
}

// The index row goes last, so a failure in an earlier step leaves it in place and the purge can be
// repeated with the same id. The chunks already deleted by then are not restored.
Result<void> purge_document_rows(Database& database, std::string_view document_id)
{
    OSTREL_TRY_VOID(run(database, "DELETE FROM chunks WHERE document_id = ?1", document_id));
    OSTREL_TRY_VOID(run(database,
                        "DELETE FROM indexing_queue WHERE document_id = ?1 AND status IN ('pending', 'processing')",
                        document_id));
    return run(database, "DELETE FROM document_index WHERE id = ?1", document_id);
}

Result<void> reset_document_chunks(Database& database, std::string_view document_id)
{
    OSTREL_TRY_VOID(run(database, "DELETE FROM chunks WHERE document_id = ?1", document_id));
    OSTREL_TRY_VOID(run(database, "UPDATE document_index SET embed_status = NULL WHERE id = ?1", document_id));
    // Jobs with any other status are kept, as the index row they belong to is not deleted here.
    return run(database,
               "DELETE FROM indexing_queue WHERE document_id = ?1 AND status IN ('pending', 'processing')",
               document_id);
}

Result<std::optional<DocumentIdAndPath>> lookup_document_id_and_path(Database& database, std::string_view key)
{
    auto connection = database.lock();
    // The comparison `id = ?1` yields 1 or 0, so descending order puts a match by id ahead of a
    // match by path, and LIMIT 1 then drops the latter. This matters when the key is the id of one
    // row and the path of another.
    auto statement = OSTREL_TRY(connection->prepare(
        "SELECT id, file_path FROM document_index WHERE id = ?1 OR file_path = ?1 ORDER BY (id = ?1) DESC LIMIT 1"));
    OSTREL_TRY_VOID(statement.bind(1, key));
    if (!OSTREL_TRY(statement.step()))
        return std::optional<DocumentIdAndPath>();
    DocumentIdAndPath found;
    found.id = OSTREL_TRY(statement.get<std::string>(0));
    found.file_path = OSTREL_TRY(statement.get<std::string>(1));
    return std::optional(std::move(found));
}

Result<DocumentIndexEntry> load_document_entry(Database& database, std::string_view id)
{
    auto connection = database.lock();
    auto statement =
        OSTREL_TRY(connection->prepare(str_cat("SELECT ", DOCUMENT_INDEX_COLUMNS, " FROM document_index WHERE id = ?1")));
    OSTREL_TRY_VOID(statement.bind(1, id));
    // The statement has to be stepped onto its row before the columns can be read, so this check
    // also positions it for the conversion below.
    if (!OSTREL_TRY(statement.step()))
        return fail("Query returned no rows");
    return document_index_row_from_sql(statement);
}

Result<std::vector<StoredDocument>> list_document_entries(Database& database)
{
    auto connection = database.lock();
    auto statement = OSTREL_TRY(
        connection->prepare(str_cat("SELECT ", DOCUMENT_INDEX_COLUMNS, " FROM document_index ORDER BY updated_at DESC")));
    return collect_stored_documents(statement);
}

Result<std::int64_t> move_index_row(Database& database, std::string_view from, std::string_view to)
{
    const std::string name = file_name_of(to);
    auto connection = database.lock();
    // ?2 is used twice, so a title set earlier through `update_document_fields` is replaced by the
    // new file name.
    auto statement = OSTREL_TRY(connection->prepare(
        "UPDATE document_index SET file_path = ?1, file_name = ?2, title = ?2, updated_at = datetime('now') "
        "WHERE file_path = ?3"));
    OSTREL_TRY_VOID(statement.bind_all(to, name, from));
    return statement.execute();
}


Result<void> insert_document_index_row(Database& database, const InsertDocumentRow& row)
{
    auto connection = database.lock();
    // The conflict clause covers `file_path` only; a clash on another unique column is reported as
    // an error and updates nothing.
    auto statement = OSTREL_TRY(connection->prepare(
        "INSERT INTO document_index (id, file_path, file_name, file_hash, file_size, file_modified_at, title, "
        "category, tags, summary, word_count, index_status, last_indexed_at, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, 'pending', ?12, ?12, ?12) "
        "ON CONFLICT(file_path) DO UPDATE SET id = excluded.id, file_hash = excluded.file_hash, "
        "file_size = excluded.file_size, file_modified_at = excluded.file_modified_at, title = excluded.title, "
        "category = excluded.category, updated_at = excluded.updated_at"));
    // Fills ?1 to ?8 in argument order, which must stay the order of the column list. The
    // remaining parameters are bound by number, and ?12 supplies all three time columns.
    OSTREL_TRY_VOID(statement.bind_all(row.id, row.file_path, row.file_name, row.file_hash, row.file_size,
                                       row.file_modified_at, row.title, row.category));
    OSTREL_TRY_VOID(statement.bind(9, std::nullopt));
    OSTREL_TRY_VOID(statement.bind(10, std::nullopt));
    OSTREL_TRY_VOID(statement.bind(11, static_cast<std::int64_t>(row.word_count)));
    OSTREL_TRY_VOID(statement.bind(12, row.timestamp));
    OSTREL_TRY(statement.execute());
    return ok();
}

// `assignments` and `values` grow in step: each fragment with a "?" has its value at the matching
// place. SQLite numbers plain "?" parameters from left to right, so a title and a summary give
// "SET title = ?, summary = ?, updated_at = datetime('now') WHERE id = ?" with title, summary and
// id bound as 1, 2 and 3.
Result<void> update_document_fields(Database& database, const DocumentFieldUpdate& update)
{
    std::vector<std::string> assignments;
    std::vector<std::string> values;
    if (update.title) {
        assignments.push_back("title = ?");
        values.push_back(*update.title);
    }
    if (update.summary) {
        assignments.push_back("summary = ?");
        values.push_back(*update.summary);
    }
    // Unlike `move_index_row`, a new path leaves the title alone unless the update carries one.
    if (update.file_path) {
        assignments.push_back("file_path = ?");
        values.push_back(*update.file_path);
        assignments.push_back("file_name = ?");
        values.push_back(std::string(path_file_name(*update.file_path).value_or("")));
    }
    // This test must come before `updated_at` is appended, since the list could never be empty
    // afterwards.
    if (assignments.empty()) {
        if (update.has_content)
            return ok();
        return fail("No fields to update");
    }
    assignments.push_back("updated_at = datetime('now')");
    // `updated_at` takes no value, so the id, pushed last, lines up with the "?" of the WHERE
    // clause.
    values.push_back(update.id);

    std::string sql = "UPDATE document_index SET ";
    for (std::size_t assignment_idx = 0; assignment_idx < assignments.size(); ++assignment_idx) {
        if (assignment_idx > 0)
            sql += ", ";
        sql += assignments[assignment_idx];
    }
    sql += " WHERE id = ?";

    auto connection = database.lock();
    auto statement = OSTREL_TRY(connection->prepare(sql));
    for (std::size_t value_idx = 0; value_idx < values.size(); ++value_idx)
        OSTREL_TRY_VOID(statement.bind(static_cast<int>(value_idx + 1), values[value_idx]));
    OSTREL_TRY(statement.execute());
    return ok();
}

Result<void> delete_document_rows(Database& database, std::string_view document_id)
{
    // One transaction: deleting the row first and failing on a later statement would leave the
    // chunks and chat messages filed under an id nothing refers to any more.
    return database.transaction([&](Connection& connection) -> Result<void> {
        // The embeddings are found through the `chunks` rows, so their statement must run before
        // the one that deletes the chunks; the other way round the subquery would match nothing.
        for (std::string_view sql : {
                 std::string_view("DELETE FROM document_index WHERE id = ?1"),
                 std::string_view("DELETE FROM chunk_embeddings WHERE chunk_id IN "
                                  "(SELECT id FROM chunks WHERE document_id = ?1)"),
                 std::string_view("DELETE FROM chunks WHERE document_id = ?1"),
                 std::string_view("DELETE FROM chat_messages WHERE document_id = ?1"),
             }) {
            auto statement = OSTREL_TRY(connection.prepare(sql));
            OSTREL_TRY_VOID(statement.bind(1, document_id));
            OSTREL_TRY(statement.execute());
        }
        return ok();
    });
}

Result<bool> read_indexing_enabled(Database& database)
{
    auto connection = database.lock();
    auto statement = OSTREL_TRY(connection->prepare("SELECT value FROM settings WHERE key = 'indexing_enabled'"));
    if (!OSTREL_TRY(statement.step()))
        return false;
    if (statement.is_null(0))
        return false;
    // A value stored as a number or a blob is not the text "true".
    const auto value = statement.get<std::string>(0);
    // A failed read leaves `value` without a text and gives false, whereas a failure to prepare or
    // step is returned as an error.
    return value && *value == "true";
}

} // namespace ostrel::documents

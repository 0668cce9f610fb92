/*
 * Answers the list and path queries straight from SQLite. The list turns rows into records through
 * one reader that takes columns by position and drops a row that does not fit. Preparing, binding
 * and stepping errors end either query at once, while an unfit value is not an error.
 */
#include "document_files/inspect/index_queries.hpp"

#include "database/database.hpp"
#include "database/records/tags_column.hpp"
#include "database/statement.hpp"

namespace ostrel {

namespace {

// The order of the columns is a contract with `list_item_from_row`, which reads them as 0 to 9; a
// column added in the middle shifts every index after it.
constexpr std::string_view k_list_document_items_sql =
    "SELECT id, file_path, file_name, title, category, tags, word_count,\n"
    "file_modified_at, index_status, COALESCE(embed_status, 'pending')\n"
    "FROM document_index\n"
    "ORDER BY file_modified_at DESC";

// The current row of k_list_document_items_sql, or nothing when it does not fit the record.
std::optional<DocumentListItem> list_item_from_row(const Statement& row)
{
    auto id = row.get<std::string>(0);
    auto file_path = row.get<std::string>(1);
    auto file_name = row.get<std::string>(2);
    auto title = row.get<std::string>(3);
    auto category = row.get<std::optional<std::string>>(4);
    // Left out of the test below, so a bad tags value costs the item its tags and not its place in
    // the list.
    auto tags = row.get<std::optional<std::string>>(5);
    auto word_count = row.get<std::int32_t>(6);
    auto file_modified_at = row.get<std::string>(7);
    auto index_status = row.get<std::string>(8);
    auto embed_status = row.get<std::optional<std::string>>(9);
    // For `category` only a value of the wrong type drops the row: NULL is a valid reading there
    // and stays an empty optional.
    if (!id || !file_path || !file_name || !title || !category || !word_count || !file_modified_at || !index_status ||
        !embed_status)
        return std::nullopt;
    DocumentListItem item;
    item.id = std::move(*id);
    item.file_path = std::move(*file_path);
    item.file_name = std::move(*file_name);
    item.title = std::move(*title);
    item.category = std::move(*category);
    // A tags column that is not text (a number, a blob) is no list of tags either.
    item.tags = tags ? parse_tags_column(*tags) : std::nullopt;
    item.word_count = *word_count;
    item.file_modified_at = std::move(*file_modified_at);
    item.index_status = std::move(*index_status);
    item.embed_status = std::move(*embed_status);
    return item;
}

} // namespace

Result<std::vector<DocumentListItem>> list_document_items(Database& database)
{
    // Declared before the statement and so destroyed after it, which keeps the lock held until the
    // statement is gone.
    auto connection = database.lock();
    auto query = OSTREL_TRY(connection->prepare(k_list_document_items_sql));
    std::vector<DocumentListItem> items;
    // An error on a later step returns from here and discards the items gathered so far.
    while (OSTREL_TRY(query.step())) {
        if (auto item = list_item_from_row(query))
            items.push_back(std::move(*item));
    }
    return items;
}

Result<std::optional<std::string>> lookup_document_path(Database& database, std::string_view document_id)
{
    auto connection = database.lock();
    auto query = OSTREL_TRY(connection->prepare("SELECT file_path FROM document_index WHERE id = ?1"));
    OSTREL_TRY_VOID(query.bind(1, document_id));
    // An unknown id is a success with an empty value, so callers must test both the result and the
    // optional.
    if (!OSTREL_TRY(query.step()))
        return std::optional<std::string>{};
    // The column is NOT NULL in the schema; a value of another type is no path either.
    auto path = query.get<std::string>(0);
    if (!path)
        return std::optional<std::string>{};
    return std::optional<std::string>(std::move(*path));
}

} // namespace ostrel

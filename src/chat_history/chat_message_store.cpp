/*
 * Saves, lists, deletes and rekeys rows of `chat_messages`, with values bound to prepared
 * statements rather than written into the SQL. Both ways of saving first settle a record's file
 * path and then run the same upsert on one connection, so lookup and write happen under one lock.
 * Listing and clearing turn their selection into a WHERE clause through a shared helper. A failed
 * step leaves the function early through the `OSTREL_TRY` macros, and locks and statements are
 * released by scope.
 */
#include "chat_history/chat_message_store.hpp"

#include "chat_history/chat_message_row.hpp"
#include "chat_history/log_targets.hpp"
#include "database/database.hpp"
#include "database/statement.hpp"
#include "util/log.hpp"

namespace ostrel::chat_history {

namespace {

auto logger() { return log::get(k_chat_history_log_target); }

// An upsert rather than INSERT OR REPLACE: REPLACE deletes the old row without its delete trigger
// (recursive triggers are off), which would leave the old words in the full-text index under a
// rowid that a later, unrelated message can take. Updating in place keeps the rowid and fires the
// content trigger, while every column is still overwritten, so no value of the old row survives.
constexpr std::string_view kUpsertSql =
    "INSERT INTO chat_messages (id, file_path, document_id, role, content, message_type, source, status, "
    "is_active, tool_calls, input_context, result_data, annotation_count, created_at, thinking, attachments) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16) "
    "ON CONFLICT(id) DO UPDATE SET file_path = excluded.file_path, document_id = excluded.document_id, "
    "role = excluded.role, content = excluded.content, message_type = excluded.message_type, "
    "source = excluded.source, status = excluded.status, is_active = excluded.is_active, "
    "tool_calls = excluded.tool_calls, input_context = excluded.input_context, "
    "result_data = excluded.result_data, annotation_count = excluded.annotation_count, "
    "created_at = excluded.created_at, thinking = excluded.thinking, attachments = excluded.attachments";

// A WHERE fragment with the value for its `?1`. `sql` is only a view, so it must point at text
// that outlives the condition, as the literals below do; `value` is a copy of its own.
struct Condition {
    std::string_view sql;
    std::string value;
};

// Both fragments use `?1`, which leaves `?2` free for the listing's limit. With document id "d1"
// and path "/a" both set, the result is `document_id = ?1` with "d1", and the path plays no part.
Result<Condition> choose_condition(const ChatSelection& selection)
{
    if (selection.document_id)
        return Condition{"document_id = ?1", *selection.document_id};
    if (selection.file_path)
        return Condition{"file_path = ?1", *selection.file_path};
    return fail("Either document_id or file_path must be provided");
}

} // namespace

// Runs on the caller's connection and takes no lock. A lookup that fails is treated like a
// document that is not indexed, so it does not stop the message from being saved.
std::optional<std::string> resolve_chat_message_file_path(Connection& connection, const ChatMessageRecord& record)
{
    if (record.file_path)
        return record.file_path;
    auto statement = connection.prepare("SELECT file_path FROM document_index WHERE id = ?1");
    if (!statement || !statement->bind(1, record.document_id))
        return std::nullopt;
    auto found = statement->step();
    // A failed step and a step without a row are different results; the first test must come
    // first, because `*found` may be read only on success.
    if (!found || !*found)
        return std::nullopt;
    auto path = statement->get<std::optional<std::string>>(0);
    // A column that does not read and a stored NULL both end as none.
    return path ? *path : std::nullopt;
}

Result<void> insert_chat_message_row(Connection& connection, const ChatMessageRecord& record,
                                     const std::optional<std::string>& file_path)
{
    if (record.document_id.empty())
        return fail("Cannot save chat message ", record.id, ": document_id is empty");
    auto statement = OSTREL_TRY(connection.prepare(kUpsertSql));
    // The arguments follow the column list of `kUpsertSql`, which is not the order of
    // `kChatMessageColumns`; a new column must take the same place in both the list and this call.
    // Missing `content` is stored as empty text and missing `is_active` as 0, so they read back as
    // values, not as none.
    OSTREL_TRY_VOID(statement.bind_all(
        record.id, file_path, record.document_id, derived_role(record), record.content.value_or(""),
        record.message_type, json_column_text(record.source), record.status,
        static_cast<std::int64_t>(record.is_active.value_or(false) ? 1 : 0), json_column_text(record.tool_calls),
        json_column_text(record.input_context), json_column_text(record.result_data),
        static_cast<std::int64_t>(record.annotation_count), record.created_at, record.thinking,
        json_column_text(record.attachments)));
    OSTREL_TRY(statement.execute());
    return ok();
}

Result<void> store_chat_message(Database& db, const ChatMessageRecord& record)
{
    auto locked = db.lock();
    return insert_chat_message_row(*locked, record, resolve_chat_message_file_path(*locked, record));
}

Result<void> store_chat_messages(Database& db, const std::vector<ChatMessageRecord>& records)
{
    // Rows go through the lambda's connection, not through `store_chat_message`, which takes the
    // lock itself. If two records share an id, the later one overwrites the earlier.
    return db.transaction([&](Connection& connection) -> Result<void> {
        for (const auto& record : records)
            OSTREL_TRY_VOID(insert_chat_message_row(connection, record, resolve_chat_message_file_path(connection, record)));
        return ok();
    });
}

Result<std::vector<ChatMessageRecord>> query_chat_messages(Database& db, const ChatSelection& selection,
                                                           std::optional<std::int64_t> limit)
{
    auto condition = OSTREL_TRY(choose_condition(selection));
    // The limit is bound rather than written into the text, so each limit does not cache a statement
    // of its own; SQLite reads a bound negative LIMIT as no limit, as it does a written one.
    const std::string sql = str_cat("SELECT ", kChatMessageColumns, " FROM chat_messages WHERE ", condition.sql,
                                    " ORDER BY created_at ASC", limit ? " LIMIT ?2" : "");
    std::vector<ChatMessageRow> rows;
    {
        // Declared before the statement, so the statement is destroyed first, while the lock is
        // still held.
        auto locked = db.lock();
        auto statement = OSTREL_TRY(locked->prepare(sql));
        OSTREL_TRY_VOID(statement.bind(1, condition.value));
        if (limit)
            OSTREL_TRY_VOID(statement.bind(2, *limit));
        while (OSTREL_TRY(statement.step())) {
            auto row = read_chat_message_columns(statement);
            if (!row) {
                logger()->warn("[chat] skipping unreadable chat message {}: {}", chat_message_row_id(statement),
                               row.error().message());
                // SQL has already counted this row towards the limit: with a limit of 5 and one
                // unreadable row among them, 4 records come back.
                continue;
            }
            rows.push_back(std::move(*row));
        }
    }
    // Parsing the JSON columns is most of the work for a long chat; it needs no lock.
    std::vector<ChatMessageRecord> records;
    records.reserve(rows.size());
    for (auto& row : rows)
        records.push_back(parse_chat_message_row(std::move(row)));
    return records;
}

Result<void> delete_chat_message_row(Database& db, const std::string& id)
{
    auto locked = db.lock();
    auto statement = OSTREL_TRY(locked->prepare("DELETE FROM chat_messages WHERE id = ?1"));
    OSTREL_TRY_VOID(statement.bind(1, id));
    OSTREL_TRY(statement.execute());
    return ok();
}

Result<void> delete_document_chat_messages(Database& db, const ChatSelection& selection)
{
    // A selection with neither field returns here, so it cannot turn into a delete without a
    // condition.
    auto condition = OSTREL_TRY(choose_condition(selection));
    auto locked = db.lock();
    auto statement = OSTREL_TRY(locked->prepare(str_cat("DELETE FROM chat_messages WHERE ", condition.sql)));
    OSTREL_TRY_VOID(statement.bind(1, condition.value));
    OSTREL_TRY(statement.execute());
    return ok();
}

Result<void> delete_all_chat_messages(Database& db)
{
    auto locked = db.lock();
    // The table has triggers, so SQLite deletes row by row instead of truncating, and the delete
    // trigger keeps the full-text index in step.
    auto statement = OSTREL_TRY(locked->prepare("DELETE FROM chat_messages"));
    OSTREL_TRY(statement.execute());
    return ok();
}

// The new id comes first. Messages already under `new_id` stay, so the chats merge: moving 3
// messages to an id that has 2 returns 3 and leaves 5 there.
Result<std::int64_t> rekey_chat_message_rows(Database& db, const std::string& new_id, const std::string& old_id)
{
    // Declared outside the block so that the logging below runs after the lock is released.
    std::int64_t moved = 0;
    {
        auto locked = db.lock();
        auto statement = OSTREL_TRY(locked->prepare("UPDATE chat_messages SET document_id = ?1 WHERE document_id = ?2"));
        OSTREL_TRY_VOID(statement.bind_all(new_id, old_id));
        moved = OSTREL_TRY(statement.execute());
    }
    if (moved > 0)
        logger()->info("[rekey_chat_messages] migrated {} message(s): {} → {}", moved, old_id, new_id);
    return moved;
}

} // namespace ostrel::chat_history

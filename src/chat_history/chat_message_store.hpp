#pragma once

// The stored chat messages: one row of `chat_messages` per message, written and read only here.
//
// Every operation holds the `Database` lock for its statement and all its rows (the batch from its
// BEGIN to its COMMIT or ROLLBACK; a listing parses the JSON columns after giving the lock back) and
// fails with SQLite's own message when a statement fails. The full-text
// table `chat_messages_fts` follows the `content` column through the table's triggers; saving a
// message whose id is stored updates the row in place (same rowid, update trigger), so the index
// never keeps the words of a replaced text.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chat_history/chat_message_record.hpp"
#include "util/result.hpp"

namespace ostrel {
class Connection;
class Database;
} // namespace ostrel

namespace ostrel::chat_history {

// Saves one message: a stored row with the same id is replaced whole (nothing of it is kept). A
// record without `filePath` gets the document's path from the document index (NULL when the
// document is not indexed); an empty `filePath` is kept as it is. Refuses an empty document id with
// "Cannot save chat message <id>: document_id is empty" before any statement.
Result<void> store_chat_message(Database& db, const ChatMessageRecord& record);

// Saves `records` in this order in one transaction. At the first failure the transaction is rolled
// back and that record's error returned: nothing of the batch stays stored. An empty list succeeds.
Result<void> store_chat_messages(Database& db, const std::vector<ChatMessageRecord>& records);

// The record's own file path, else the indexed path of its document, else none; never an error.
std::optional<std::string> resolve_chat_message_file_path(Connection& connection, const ChatMessageRecord& record);

// Writes the row of `record` with `file_path` under the caller's lock.
Result<void> insert_chat_message_row(Connection& connection, const ChatMessageRecord& record,
                                     const std::optional<std::string>& file_path);

// Which messages a listing or a clearing is about: the document id when given (even an empty one),
// else the file path stored with each message. With neither the operation fails with
// "Either document_id or file_path must be provided".
struct ChatSelection {
    std::optional<std::string> document_id;
    std::optional<std::string> file_path;
};

// The selected messages, oldest first (creation times compared as text). A limit keeps the first N
// of them; 0 gives none and a negative limit every one. A row that does not read is left out with a
// warning naming its id; a failure while stepping through the rows fails the listing with SQLite's
// message, so a caller never takes a shortened list for the whole chat.
Result<std::vector<ChatMessageRecord>> query_chat_messages(Database& db, const ChatSelection& selection,
                                                           std::optional<std::int64_t> limit);

// Deletes one message; an id that is not stored is no error.
Result<void> delete_chat_message_row(Database& db, const std::string& id);

// Deletes the selected messages (chosen as `query_chat_messages` chooses them).
Result<void> delete_document_chat_messages(Database& db, const ChatSelection& selection);

// Deletes every stored message of every document.
Result<void> delete_all_chat_messages(Database& db);

// Moves the messages of `old_id` to `new_id` and gives their number; every other column stays. Logs
// "[rekey_chat_messages] migrated N message(s): old → new" when N is above 0.
Result<std::int64_t> rekey_chat_message_rows(Database& db, const std::string& new_id, const std::string& old_id);

} // namespace ostrel::chat_history

#pragma once

// The earlier conversation of a document as the chat command gives it to the model: the stored
// user and assistant messages, oldest first, with their pictures as references only (the chat
// command fills in the bytes it can afford), shaped so that the roles alternate and the
// conversation opens with the user.

#include <string>
#include <string_view>
#include <vector>

#include "providers/llm_provider.hpp"
#include "util/result.hpp"

namespace ostrel {
class Database;
class Statement;
} // namespace ostrel

namespace ostrel::chat_history {

// The messages of `document_id` whose type is exactly "user" or "assistant" (result messages never
// reach the model), ordered by their creation time as stored text. Of each run of neighbouring
// messages with one role only the last stays, and assistant messages before the first user
// message are dropped. Holds the database lock from the statement's preparation to its last row,
// so a batch being saved is seen whole or not at all. A row that does not read is left out with a
// warning; a statement that cannot be prepared, bound or stepped fails with SQLite's message, so
// the model is never given a conversation cut short without anyone knowing.
Result<std::vector<providers::ChatMessage>> load_chat_history_for_llm(Database& db, const std::string& document_id);

// The rows of a bound statement over `role`, `content` and `attachments`, in its order: a NULL
// content is the empty text, a NULL attachments column no pictures.
Result<std::vector<providers::ChatMessage>> read_history_rows(Statement& statement);

// A message's stored `attachments` text as pictures for the model: one per reference, in stored
// order, with empty data. Text that is not a JSON array of references gives no pictures and the
// warning "[chat] malformed attachments column, dropping metadata: <why>".
std::vector<providers::ChatAttachment> parse_stored_attachments(std::string_view text);

} // namespace ostrel::chat_history

#pragma once

// How a `ChatMessageRecord` maps to its row of `chat_messages`, both ways.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "chat_history/chat_message_record.hpp"
#include "util/result.hpp"

namespace ostrel {
class Statement;
}

namespace ostrel::chat_history {

// The fifteen record columns in the order `read_chat_message_columns` reads them, without a table
// alias; `kChatMessageColumnsOfM` is the same list for the alias `m`.
inline constexpr std::string_view kChatMessageColumns =
    "id, document_id, message_type, source, created_at, content, result_data, tool_calls, input_context, status, "
    "is_active, annotation_count, file_path, thinking, attachments";
inline constexpr std::string_view kChatMessageColumnsOfM =
    "m.id, m.document_id, m.message_type, m.source, m.created_at, m.content, m.result_data, m.tool_calls, "
    "m.input_context, m.status, m.is_active, m.annotation_count, m.file_path, m.thinking, m.attachments";
inline constexpr int kChatMessageColumnCount = 15;

// One row as read under the database lock: every column checked for its type, the JSON-valued
// ones still as their stored text, so the (much slower) parsing can happen after the lock is given
// back.
struct ChatMessageRow {
    ChatMessageRecord record; // all but the JSON-valued fields
    std::optional<std::string> source, result_data, tool_calls, input_context, attachments;
};

// The current row of a statement over `kChatMessageColumns`. Fails when `id`, `message_type` or
// `created_at` is not text, `is_active` is neither an integer nor NULL, or `annotation_count` is
// not NULL or an integer within 32 bits. A NULL `document_id` reads as the empty text.
Result<ChatMessageRow> read_chat_message_columns(const Statement& row);

// The record of a row read by `read_chat_message_columns`: a JSON column whose text does not parse
// reads as none.
ChatMessageRecord parse_chat_message_row(ChatMessageRow row);

// The stored text of a JSON-valued field: compact, the keys of every object in byte order; none
// stays NULL (never the text "null").
std::optional<std::string> json_column_text(const std::optional<nlohmann::json>& value);

// The id of the current row as text, for naming a row that did not read.
std::string chat_message_row_id(const Statement& row);

} // namespace ostrel::chat_history

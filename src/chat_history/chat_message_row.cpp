#include "chat_history/chat_message_row.hpp"

#include <cstdint>
#include <limits>

#include "database/statement.hpp"

namespace ostrel::chat_history {

namespace {

enum Column : int {
    kId,
    kDocumentId,
    kMessageType,
    kSource,
    kCreatedAt,
    kContent,
    kResultData,
    kToolCalls,
    kInputContext,
    kStatus,
    kIsActive,
    kAnnotationCount,
    kFilePath,
    kThinking,
    kAttachments,
};

// A JSON column: NULL and text that does not parse are both none. Damaged text is not an error, so
// one bad value never hides the message it belongs to.
std::optional<nlohmann::json> json_value(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    auto parsed = nlohmann::json::parse(*text, nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

Result<std::int32_t> annotation_count(const Statement& row)
{
    auto count = OSTREL_TRY(row.get<std::optional<std::int64_t>>(kAnnotationCount));
    if (!count)
        return 0;
    if (*count < std::numeric_limits<std::int32_t>::min() || *count > std::numeric_limits<std::int32_t>::max())
        return fail("annotation_count ", *count, " is out of range");
    return static_cast<std::int32_t>(*count);
}

} // namespace

Result<ChatMessageRow> read_chat_message_columns(const Statement& row)
{
    ChatMessageRow read;
    ChatMessageRecord& record = read.record;
    record.id = OSTREL_TRY(row.get<std::string>(kId));
    record.document_id = OSTREL_TRY(row.get<std::optional<std::string>>(kDocumentId)).value_or("");
    record.message_type = OSTREL_TRY(row.get<std::string>(kMessageType));
    read.source = OSTREL_TRY(row.get<std::optional<std::string>>(kSource));
    record.created_at = OSTREL_TRY(row.get<std::string>(kCreatedAt));
    record.content = OSTREL_TRY(row.get<std::optional<std::string>>(kContent));
    read.result_data = OSTREL_TRY(row.get<std::optional<std::string>>(kResultData));
    read.tool_calls = OSTREL_TRY(row.get<std::optional<std::string>>(kToolCalls));
    read.input_context = OSTREL_TRY(row.get<std::optional<std::string>>(kInputContext));
    record.status = OSTREL_TRY(row.get<std::optional<std::string>>(kStatus));
    record.is_active = OSTREL_TRY(row.get<std::optional<bool>>(kIsActive));
    record.annotation_count = OSTREL_TRY(annotation_count(row));
    record.file_path = OSTREL_TRY(row.get<std::optional<std::string>>(kFilePath));
    record.thinking = OSTREL_TRY(row.get<std::optional<std::string>>(kThinking));
    read.attachments = OSTREL_TRY(row.get<std::optional<std::string>>(kAttachments));
    return read;
}

ChatMessageRecord parse_chat_message_row(ChatMessageRow row)
{
    ChatMessageRecord record = std::move(row.record);
    record.source = json_value(row.source);
    record.result_data = json_value(row.result_data);
    record.tool_calls = json_value(row.tool_calls);
    record.input_context = json_value(row.input_context);
    record.attachments = json_value(row.attachments);
    return record;
}

std::optional<std::string> json_column_text(const std::optional<nlohmann::json>& value)
{
    if (!value)
        return std::nullopt;
    // nlohmann::json keeps object keys sorted by their bytes, so dump() is already the stored form.
    // Text that is not valid UTF-8 cannot reach here from the page's JSON; replace keeps dump() total.
    return value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string chat_message_row_id(const Statement& row)
{
    return row.converted_text(kId);
}

} // namespace ostrel::chat_history

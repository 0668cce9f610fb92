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
Result<std::optional<nlohmann::json>> json_column(const Statement& row, int column)
{
    auto text = OSTREL_TRY(row.get<std::optional<std::string>>(column));
    if (!text)
        return std::optional<nlohmann::json>();
    auto parsed = nlohmann::json::parse(*text, nullptr, false);
    if (parsed.is_discarded())
        return std::optional<nlohmann::json>();
    return std::optional<nlohmann::json>(std::move(parsed));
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

Result<ChatMessageRecord> read_chat_message_row(const Statement& row)
{
    ChatMessageRecord record;
    record.id = OSTREL_TRY(row.get<std::string>(kId));
    record.document_id = OSTREL_TRY(row.get<std::optional<std::string>>(kDocumentId)).value_or("");
    record.message_type = OSTREL_TRY(row.get<std::string>(kMessageType));
    record.source = OSTREL_TRY(json_column(row, kSource));
    record.created_at = OSTREL_TRY(row.get<std::string>(kCreatedAt));
    record.content = OSTREL_TRY(row.get<std::optional<std::string>>(kContent));
    record.result_data = OSTREL_TRY(json_column(row, kResultData));
    record.tool_calls = OSTREL_TRY(json_column(row, kToolCalls));
    record.input_context = OSTREL_TRY(json_column(row, kInputContext));
    record.status = OSTREL_TRY(row.get<std::optional<std::string>>(kStatus));
    record.is_active = OSTREL_TRY(row.get<std::optional<bool>>(kIsActive));
    record.annotation_count = OSTREL_TRY(annotation_count(row));
    record.file_path = OSTREL_TRY(row.get<std::optional<std::string>>(kFilePath));
    record.thinking = OSTREL_TRY(row.get<std::optional<std::string>>(kThinking));
    record.attachments = OSTREL_TRY(json_column(row, kAttachments));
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

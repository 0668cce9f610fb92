#include "chat_history/chat_message_record.hpp"

#include <cmath>
#include <string_view>

#include "util/json/json_reader.hpp"

namespace ostrel::chat_history {

namespace {

constexpr std::string_view kRecordFields[] = {
    "id",          "documentId", "messageType", "source",      "createdAt",
    "content",     "thinking",   "resultData",  "toolCalls",   "attachments",
    "inputContext", "status",    "isActive",    "annotationCount", "filePath",
};

enum RecordField : std::size_t {
    kId,
    kDocumentId,
    kMessageType,
    kSource,
    kCreatedAt,
    kContent,
    kThinking,
    kResultData,
    kToolCalls,
    kAttachments,
    kInputContext,
    kStatus,
    kIsActive,
    kAnnotationCount,
    kFilePath,
};

constexpr std::string_view kAttachmentFields[] = {"id", "mime", "width", "height", "name"};

// A JSON-valued field: null is none, anything else is kept as the value itself.
template <class Json>
std::optional<nlohmann::json> any_value(const Json& value)
{
    if (value.is_null())
        return std::nullopt;
    return nlohmann::json(value);
}

template <class Json, class Read>
auto optional_value(const Json& value, Read&& read) -> Result<std::optional<typename std::invoke_result_t<Read&, const Json&>::value_type>>
{
    return json::read_optional(&value, std::forward<Read>(read));
}

nlohmann::ordered_json optional_text(const std::optional<std::string>& value)
{
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json optional_value_json(const std::optional<nlohmann::json>& value)
{
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

} // namespace

template <class Json>
Result<ChatMessageRecord> read_chat_message_record(const Json& value)
{
    auto reader = OSTREL_TRY(json::ObjectReader<Json>::open(value, "struct ChatMessageRecord", kRecordFields));
    ChatMessageRecord record;
    while (auto member = OSTREL_TRY(reader.next())) {
        const Json& field = member->value;
        switch (member->index) {
        case kId: record.id = OSTREL_TRY(json::read_string(field)); break;
        case kDocumentId: record.document_id = OSTREL_TRY(json::read_string(field)); break;
        case kMessageType: record.message_type = OSTREL_TRY(json::read_string(field)); break;
        case kSource: record.source = any_value(field); break;
        case kCreatedAt: record.created_at = OSTREL_TRY(json::read_string(field)); break;
        case kContent: record.content = OSTREL_TRY(optional_value(field, json::read_string<Json>)); break;
        case kThinking: record.thinking = OSTREL_TRY(optional_value(field, json::read_string<Json>)); break;
        case kResultData: record.result_data = any_value(field); break;
        case kToolCalls: record.tool_calls = any_value(field); break;
        case kAttachments: record.attachments = any_value(field); break;
        case kInputContext: record.input_context = any_value(field); break;
        case kStatus: record.status = OSTREL_TRY(optional_value(field, json::read_string<Json>)); break;
        case kIsActive: record.is_active = OSTREL_TRY(optional_value(field, json::read_bool<Json>)); break;
        // Null is refused here, unlike the other optional fields: the count is a plain i32.
        case kAnnotationCount: record.annotation_count = OSTREL_TRY(json::read_i32(field)); break;
        case kFilePath: record.file_path = OSTREL_TRY(optional_value(field, json::read_string<Json>)); break;
        default: break;
        }
    }
    for (std::size_t required : {kId, kDocumentId, kMessageType, kCreatedAt})
        OSTREL_TRY_VOID(reader.require(required));
    return record;
}

template Result<ChatMessageRecord> read_chat_message_record(const nlohmann::json&);
template Result<ChatMessageRecord> read_chat_message_record(const nlohmann::ordered_json&);

Result<ChatMessageRecord> decode_json(const nlohmann::ordered_json& value, std::type_identity<ChatMessageRecord>)
{
    return read_chat_message_record(value);
}

nlohmann::ordered_json to_json(const ChatMessageRecord& record)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = record.id;
    out["documentId"] = record.document_id;
    out["messageType"] = record.message_type;
    out["source"] = optional_value_json(record.source);
    out["createdAt"] = record.created_at;
    out["content"] = optional_text(record.content);
    out["thinking"] = optional_text(record.thinking);
    out["resultData"] = optional_value_json(record.result_data);
    out["toolCalls"] = optional_value_json(record.tool_calls);
    out["attachments"] = optional_value_json(record.attachments);
    out["inputContext"] = optional_value_json(record.input_context);
    out["status"] = optional_text(record.status);
    out["isActive"] = record.is_active ? nlohmann::ordered_json(*record.is_active) : nlohmann::ordered_json(nullptr);
    out["annotationCount"] = record.annotation_count;
    out["filePath"] = optional_text(record.file_path);
    return out;
}

std::string_view derived_role(const ChatMessageRecord& record)
{
    return record.message_type == "user" ? "user" : "assistant";
}

template <class Json>
Result<StoredAttachmentMeta> read_stored_attachment_meta(const Json& value, std::string_view expected)
{
    auto reader = OSTREL_TRY(json::ObjectReader<Json>::open(value, expected, kAttachmentFields));
    StoredAttachmentMeta meta;
    while (auto member = OSTREL_TRY(reader.next())) {
        const Json& field = member->value;
        switch (member->index) {
        case 0: meta.id = OSTREL_TRY(json::read_string(field)); break;
        case 1: meta.mime = OSTREL_TRY(json::read_string(field)); break;
        case 2: meta.width = OSTREL_TRY(optional_value(field, json::read_u32<Json>)); break;
        case 3: meta.height = OSTREL_TRY(optional_value(field, json::read_u32<Json>)); break;
        case 4: meta.name = OSTREL_TRY(optional_value(field, json::read_string<Json>)); break;
        default: break;
        }
    }
    OSTREL_TRY_VOID(reader.require(0));
    OSTREL_TRY_VOID(reader.require(1));
    return meta;
}

template Result<StoredAttachmentMeta> read_stored_attachment_meta(const nlohmann::json&, std::string_view);
template Result<StoredAttachmentMeta> read_stored_attachment_meta(const nlohmann::ordered_json&, std::string_view);

template <class Json>
Result<std::vector<StoredAttachmentMeta>> read_stored_attachments(const Json& value)
{
    if (!value.is_array())
        return fail(json::mismatch(value, "a sequence"));
    std::vector<StoredAttachmentMeta> references;
    references.reserve(value.size());
    for (const auto& element : value)
        references.push_back(OSTREL_TRY(read_stored_attachment_meta(element)));
    return references;
}

template Result<std::vector<StoredAttachmentMeta>> read_stored_attachments(const nlohmann::json&);
template Result<std::vector<StoredAttachmentMeta>> read_stored_attachments(const nlohmann::ordered_json&);

nlohmann::ordered_json to_json(const ChatSearchHit& hit)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["message"] = to_json(hit.message);
    out["rank"] = std::isfinite(hit.rank) ? nlohmann::ordered_json(hit.rank) : nlohmann::ordered_json(nullptr);
    return out;
}

} // namespace ostrel::chat_history

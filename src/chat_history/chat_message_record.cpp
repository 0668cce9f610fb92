/*
 * Converts chat messages, their picture references and search hits between JSON and structs. Two
 * constant field tables drive the work: the message table serves both reading and writing, so the
 * two directions cannot drift apart, while the reference table serves reading only. The readers
 * are templates over the two nlohmann JSON types, and the writers always produce the ordered one.
 */
#include "chat_history/chat_message_record.hpp"

#include <cmath>
#include <string_view>

#include "util/json/json_fields.hpp"

namespace ostrel::chat_history {

namespace {

// The fields in the written order; JSON-valued ones keep any value but null, which is none.
template <class Json>
constexpr Field<ChatMessageRecord, Json> kRecordFields[] = {
    member<Json, &ChatMessageRecord::id>("id", Presence::Required),
    member<Json, &ChatMessageRecord::document_id>("documentId", Presence::Required),
    member<Json, &ChatMessageRecord::message_type>("messageType", Presence::Required),
    nullable_member<Json, &ChatMessageRecord::source>("source"),
    member<Json, &ChatMessageRecord::created_at>("createdAt", Presence::Required),
    nullable_member<Json, &ChatMessageRecord::content>("content"),
    nullable_member<Json, &ChatMessageRecord::thinking>("thinking"),
    nullable_member<Json, &ChatMessageRecord::result_data>("resultData"),
    nullable_member<Json, &ChatMessageRecord::tool_calls>("toolCalls"),
    nullable_member<Json, &ChatMessageRecord::attachments>("attachments"),
    nullable_member<Json, &ChatMessageRecord::input_context>("inputContext"),
    nullable_member<Json, &ChatMessageRecord::status>("status"),
    nullable_member<Json, &ChatMessageRecord::is_active>("isActive"),
    // Null is refused here, unlike the other optional fields: the count is a plain i32.
    member<Json, &ChatMessageRecord::annotation_count>("annotationCount"),
    nullable_member<Json, &ChatMessageRecord::file_path>("filePath"),
};

// The order here is also the element order of the array form, so moving an entry changes which
// arrays are accepted.
template <class Json>
constexpr Field<StoredAttachmentMeta, Json> kAttachmentFields[] = {
    read_only_member<Json, &StoredAttachmentMeta::id>("id", Presence::Required),
    read_only_member<Json, &StoredAttachmentMeta::mime>("mime", Presence::Required),
    read_only_member<Json, &StoredAttachmentMeta::width>("width"),
    read_only_member<Json, &StoredAttachmentMeta::height>("height"),
    read_only_member<Json, &StoredAttachmentMeta::name>("name"),
};

} // namespace

// The table is instantiated for the same JSON type as the input, so one list of fields covers both
// types.
template <class Json>
Result<ChatMessageRecord> read_chat_message_record(const Json& value)
{
    return json::read_record(value, "struct ChatMessageRecord", kRecordFields<Json>);
}

// The template bodies are visible only in this source file, so each JSON type a caller uses must
// be instantiated here, or linking fails.
template Result<ChatMessageRecord> read_chat_message_record(const nlohmann::json&);
template Result<ChatMessageRecord> read_chat_message_record(const nlohmann::ordered_json&);

// The tag argument carries no data; it selects this overload, since a return type alone cannot,
// and lets argument-dependent lookup find it in this namespace.
Result<ChatMessageRecord> decode_json(const nlohmann::ordered_json& value, std::type_identity<ChatMessageRecord>)
{
    return read_chat_message_record(value);
}

nlohmann::ordered_json to_json(const ChatMessageRecord& record)
{
    // ordered_json keeps insertion order, so the keys come out as the table lists them; plain json
    // would sort them and put "annotationCount" first.
    return json::write_fields(record, kRecordFields<nlohmann::ordered_json>);
}

std::string_view derived_role(const ChatMessageRecord& record)
{
    // An exact comparison: "User" or an empty type gives "assistant". The view points to a
    // literal, so it may outlive the record.
    return record.message_type == "user" ? "user" : "assistant";
}

// The caller's name for the record only affects the refusal text, not which values are accepted.
template <class Json>
Result<StoredAttachmentMeta> read_stored_attachment_meta(const Json& value, std::string_view expected)
{
    return json::read_record(value, expected, kAttachmentFields<Json>);
}

template Result<StoredAttachmentMeta> read_stored_attachment_meta(const nlohmann::json&, std::string_view);
template Result<StoredAttachmentMeta> read_stored_attachment_meta(const nlohmann::ordered_json&, std::string_view);

template <class Json>
Result<std::vector<StoredAttachmentMeta>> read_stored_attachments(const Json& value)
{
    // Null is refused here too, so a caller with no attachments must not pass it; an empty array
    // gives an empty list.
    if (!value.is_array())
        return fail(json::mismatch(value, "a sequence"));
    std::vector<StoredAttachmentMeta> references;
    references.reserve(value.size());
    // Uses the default record name. If the second of three references is bad, its error is
    // returned and the first is discarded.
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
    // JSON has no infinity or NaN, hence the null. Both branches build a JSON value because the
    // conditional needs a common type; a rank of -1.5 is written unchanged.
    out["rank"] = std::isfinite(hit.rank) ? nlohmann::ordered_json(hit.rank) : nlohmann::ordered_json(nullptr);
    return out;
}

} // namespace ostrel::chat_history

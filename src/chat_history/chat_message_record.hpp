#pragma once

// One stored chat message as the page sends and receives it, the picture references inside it, and
// one hit of the chat search.
//
// The page owns the meaning of nearly every field; the back end reads only the document id (the
// key of a document's chat), the message type (from which the stored role follows), the file path
// (filled in from the document index when the page leaves it out), the content (the one column the
// full-text index covers) and the picture references.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel::chat_history {

struct ChatMessageRecord {
    std::string id;
    std::string document_id;
    std::string message_type;
    std::optional<nlohmann::json> source;
    std::string created_at;
    std::optional<std::string> content;
    std::optional<std::string> thinking;
    std::optional<nlohmann::json> result_data;
    std::optional<nlohmann::json> tool_calls;
    std::optional<nlohmann::json> attachments;
    std::optional<nlohmann::json> input_context;
    std::optional<std::string> status;
    std::optional<bool> is_active;
    std::int32_t annotation_count = 0;
    std::optional<std::string> file_path;

    bool operator==(const ChatMessageRecord&) const = default;
};

// Reads a record from the page's JSON: an object with the fifteen camelCase keys (others are
// ignored), or an array of the fifteen values in field order. Refuses, with the JSON reader's
// texts, a missing `id`, `documentId`, `messageType` or `createdAt` ("missing field `id`"), a key
// given twice, a value of the wrong type, and an `annotationCount` that is not an integer within
// 32 bits (null, 2.5, 2.0 and 2147483648 included). For the other optional fields JSON null and an
// absent key both mean none; an absent `annotationCount` is 0.
template <class Json>
Result<ChatMessageRecord> read_chat_message_record(const Json& value);

// The record for the page: all fifteen keys in field order, none as null, the JSON-valued fields
// as the values themselves.
nlohmann::ordered_json to_json(const ChatMessageRecord& record);

// "user" when the message type is exactly "user", otherwise "assistant".
std::string_view derived_role(const ChatMessageRecord& record);

// Lets the command arguments `message` and `messages` decode straight into records.
Result<ChatMessageRecord> decode_json(const nlohmann::ordered_json& value, std::type_identity<ChatMessageRecord>);

// One picture reference in a message's `attachments` array, as the page writes it (it also writes
// `byteSize`, which nothing here reads).
struct StoredAttachmentMeta {
    std::string id;
    std::string mime;
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> height;
    std::optional<std::string> name;

    bool operator==(const StoredAttachmentMeta&) const = default;
};

// Reads one reference: an object (unknown keys ignored) or an array of the five values in field
// order. `expected` names the record in the type refusal ("struct StoredAttachmentMeta"); the
// page's references to a new message read the same way under the name "struct AttachmentMetaIn".
// Refuses a missing `id` or `mime`, a key given twice, and a width or height that is not an
// integer from 0 to 4294967295; null means none for the optional fields.
template <class Json>
Result<StoredAttachmentMeta> read_stored_attachment_meta(const Json& value,
                                                         std::string_view expected = "struct StoredAttachmentMeta");

// A message's `attachments` value read as a list of references; the first reference that does not
// read fails the list.
template <class Json>
Result<std::vector<StoredAttachmentMeta>> read_stored_attachments(const Json& value);

// One hit of the full-text search: the message and its rank (bm25, smaller is better).
struct ChatSearchHit {
    ChatMessageRecord message;
    double rank = 0;
};

// {"message": ..., "rank": ...}; a rank that is not finite is written as null.
nlohmann::ordered_json to_json(const ChatSearchHit& hit);

} // namespace ostrel::chat_history

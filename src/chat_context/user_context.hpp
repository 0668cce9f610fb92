#pragma once

// The snapshot of the editor that the page sends with a chat message (`userContext`): the
// selection, the visible part, the cursor's line, a digest of the markers shown and the plan
// still being worked through; and the references to the pictures sent with the message
// (`attachments`). Offsets are character offsets as the page's editor counts them; nothing here
// checks them against each other or against the document.
//
// Every record reads from an object by its wire keys (matched exactly, other keys ignored) or from
// an array of its fields in declaration order, of the lengths given with each record. In the array
// form a trailing field that has a default may be left off; any other missing element, and any
// element too many, refuses the record. For an optional field or record, JSON null means absent;
// elsewhere null is refused like any other value of the wrong kind. The refusal texts are the JSON
// layer's (util/decode_messages.hpp); the dispatcher puts the argument key and the command in front.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel::chat_context {

// Array form: exactly 4 elements.
struct SelectionContext {
    std::string text;
    std::uint64_t start_offset = 0;
    std::uint64_t end_offset = 0;
    bool is_collapsed = false;

    bool operator==(const SelectionContext&) const = default;
};

// Array form: 1 or 2 elements.
struct ViewportContext {
    float scroll_percentage = 0; // any JSON number, narrowed
    std::optional<std::string> section_display;

    bool operator==(const ViewportContext&) const = default;
};

// Array form: exactly 2 elements.
struct FocusContext {
    std::uint64_t cursor_offset = 0;
    std::string line_preview;

    bool operator==(const FocusContext&) const = default;
};

// Array form: 3 or 4 elements.
struct AssessmentsDigest {
    std::uint64_t red = 0;
    std::uint64_t yellow = 0;
    std::uint64_t green = 0;
    std::vector<std::string> red_comments;

    bool operator==(const AssessmentsDigest&) const = default;
};

// Array form: 1 or 2 elements.
struct AnnotationsDigest {
    std::uint64_t count = 0;
    std::vector<std::string> colors;

    bool operator==(const AnnotationsDigest&) const = default;
};

// Array form: 0 to 2 elements.
struct MarkersDigest {
    std::optional<AssessmentsDigest> assessments;
    std::optional<AnnotationsDigest> annotations;

    bool operator==(const MarkersDigest&) const = default;
};

// Array form: exactly 3 elements.
struct PendingPlanDigest {
    std::string title;
    std::uint64_t completed_steps = 0;
    std::uint64_t total_steps = 0;

    bool operator==(const PendingPlanDigest&) const = default;
};

// Array form: 3 to 6 elements; the first three must be given (null when absent).
struct UserContext {
    std::optional<SelectionContext> selection;
    std::optional<ViewportContext> viewport;
    std::optional<FocusContext> focus;
    std::optional<MarkersDigest> active_markers;
    std::optional<PendingPlanDigest> pending_plan;
    std::string captured_at; // never interpreted; null is refused

    bool operator==(const UserContext&) const = default;
};

// One picture the page saved before through the chat-attachment commands and now sends with a
// message. Array form: 2 to 5 elements. The page's `byteSize` key is ignored.
struct AttachmentMetaIn {
    std::string id;
    std::string mime;
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> height;
    std::optional<std::string> name;

    bool operator==(const AttachmentMetaIn&) const = default;
};

Result<UserContext> deserialize_user_context(const nlohmann::ordered_json& value);
Result<AttachmentMetaIn> deserialize_attachment_meta(const nlohmann::ordered_json& value);

// The dispatcher's decoders: `userContext` and each element of `attachments`.
inline Result<UserContext> decode_json(const nlohmann::ordered_json& value, std::type_identity<UserContext>)
{
    return deserialize_user_context(value);
}
inline Result<AttachmentMetaIn> decode_json(const nlohmann::ordered_json& value, std::type_identity<AttachmentMetaIn>)
{
    return deserialize_attachment_meta(value);
}

} // namespace ostrel::chat_context

/*
 * Reads the user context and the attachment metadata of a chat request from JSON into typed
 * records. Each context record has a constexpr table, tying a key to a member and its reader, and
 * a small function that runs json::read_record over that table. Those functions serve in turn as
 * readers in the tables of enclosing records, so inner records must be declared before outer ones.
 * Failures travel upwards as a Result rather than as exceptions raised here.
 */
#include "chat_context/user_context.hpp"

#include <span>
#include <string_view>

#include "chat_history/chat_message_record.hpp"
#include "util/decode_messages.hpp"
#include "util/json/json_fields.hpp"

namespace ostrel::chat_context {
namespace {

using Json = nlohmann::ordered_json;

// Reads a JSON array item by item, keeping its order. The first item that fails ends the reading
// with its error, so a partly filled list is never returned; an empty array gives an empty list. T
// is spelled out by the caller because it cannot be deduced from the arguments.
template <class T, class Read>
Result<std::vector<T>> read_list(const Json& value, Read&& read)
{
    // Null is no array either, so it fails here instead of reading as an empty list.
    if (!value.is_array())
        return fail(json::mismatch(value, decode::kSequence));
    std::vector<T> items;
    items.reserve(value.size());
    for (const auto& item : value)
        items.push_back(OSTREL_TRY(read(item)));
    return items;
}

// A plain function around read_list, so that it can be named as a template argument in the field
// tables.
Result<std::vector<std::string>> read_texts(const Json& value)
{
    return read_list<std::string>(value, json::read_string<Json>);
}

// None for null (or a left-out key), otherwise `Read`'s reading.
template <auto Read>
auto optional_read(const Json& value)
{
    // The reader is a template argument, not a parameter, which makes each instantiation a
    // one-argument function that a field table can name.
    return json::read_optional(&value, Read);
}

// Entry order matters as well as the keys: a record may also come as an array, where a field's
// place is its place in this table. A selection would then be ["some text", 3, 12, false], and
// swapping two entries would change how such input is read.
constexpr Field<SelectionContext, Json> kSelectionFields[] = {
    read_by<Json, &SelectionContext::text, json::read_string<Json>>("text", Presence::Required),
    read_by<Json, &SelectionContext::start_offset, json::read_u64<Json>>("start_offset", Presence::Required),
    read_by<Json, &SelectionContext::end_offset, json::read_u64<Json>>("end_offset", Presence::Required),
    read_by<Json, &SelectionContext::is_collapsed, json::read_bool<Json>>("is_collapsed", Presence::Required),
};

Result<SelectionContext> read_selection(const Json& value) { return json::read_record(value, "struct SelectionContext", kSelectionFields); }

// A null section_display reads as none, while scroll_percentage must be given.
constexpr Field<ViewportContext, Json> kViewportFields[] = {
    read_by<Json, &ViewportContext::scroll_percentage, json::read_f32<Json>>("scroll_percentage", Presence::Required),
    read_by<Json, &ViewportContext::section_display, optional_read<json::read_string<Json>>>("section_display"),
};

Result<ViewportContext> read_viewport(const Json& value) { return json::read_record(value, "struct ViewportContext", kViewportFields); }

constexpr Field<FocusContext, Json> kFocusFields[] = {
    read_by<Json, &FocusContext::cursor_offset, json::read_u64<Json>>("cursor_offset", Presence::Required),
    read_by<Json, &FocusContext::line_preview, json::read_string<Json>>("line_preview", Presence::Required),
};

Result<FocusContext> read_focus(const Json& value) { return json::read_record(value, "struct FocusContext", kFocusFields); }

// The three counts must be present; red_comments may be left out, but a given value has to pass
// read_texts, which refuses null.
constexpr Field<AssessmentsDigest, Json> kAssessmentsFields[] = {
    read_by<Json, &AssessmentsDigest::red, json::read_u64<Json>>("red", Presence::Required),
    read_by<Json, &AssessmentsDigest::yellow, json::read_u64<Json>>("yellow", Presence::Required),
    read_by<Json, &AssessmentsDigest::green, json::read_u64<Json>>("green", Presence::Required),
    read_by<Json, &AssessmentsDigest::red_comments, read_texts>("red_comments"),
};

Result<AssessmentsDigest> read_assessments(const Json& value) { return json::read_record(value, "struct AssessmentsDigest", kAssessmentsFields); }

constexpr Field<AnnotationsDigest, Json> kAnnotationsFields[] = {
    read_by<Json, &AnnotationsDigest::count, json::read_u64<Json>>("count", Presence::Required),
    read_by<Json, &AnnotationsDigest::colors, read_texts>("colors"),
};

Result<AnnotationsDigest> read_annotations(const Json& value) { return json::read_record(value, "struct AnnotationsDigest", kAnnotationsFields); }

// Neither digest is required, so an empty object still reads as markers, with both unset.
constexpr Field<MarkersDigest, Json> kMarkersFields[] = {
    read_by<Json, &MarkersDigest::assessments, optional_read<read_assessments>>("assessments"),
    read_by<Json, &MarkersDigest::annotations, optional_read<read_annotations>>("annotations"),
};

Result<MarkersDigest> read_markers(const Json& value) { return json::read_record(value, "struct MarkersDigest", kMarkersFields); }

constexpr Field<PendingPlanDigest, Json> kPendingPlanFields[] = {
    read_by<Json, &PendingPlanDigest::title, json::read_string<Json>>("title", Presence::Required),
    read_by<Json, &PendingPlanDigest::completed_steps, json::read_u64<Json>>("completed_steps", Presence::Required),
    read_by<Json, &PendingPlanDigest::total_steps, json::read_u64<Json>>("total_steps", Presence::Required),
};

Result<PendingPlanDigest> read_pending_plan(const Json& value) { return json::read_record(value, "struct PendingPlanDigest", kPendingPlanFields); }

// In the array form the selection, viewport and focus hold their places, as null when absent;
// only the last three may be left off.
constexpr Field<UserContext, Json> kUserContextFields[] = {
    read_by<Json, &UserContext::selection, optional_read<read_selection>>("selection", Presence::InArray),
    read_by<Json, &UserContext::viewport, optional_read<read_viewport>>("viewport", Presence::InArray),
    read_by<Json, &UserContext::focus, optional_read<read_focus>>("focus", Presence::InArray),
    read_by<Json, &UserContext::active_markers, optional_read<read_markers>>("active_markers"),
    read_by<Json, &UserContext::pending_plan, optional_read<read_pending_plan>>("pending_plan"),
    read_by<Json, &UserContext::captured_at, json::read_string<Json>>("captured_at"),
};

} // namespace

// An empty object is accepted, as no key is required in that form. The shortest array is [null,
// null, null], which holds the places of selection, viewport and focus.
Result<UserContext> deserialize_user_context(const Json& value)
{
    return json::read_record(value, "struct UserContext", kUserContextFields);
}

// Reads through the chat history's own reader, passing this record's name, so the accepted shape
// stays the same as for stored attachments.
Result<AttachmentMetaIn> deserialize_attachment_meta(const Json& value)
{
    auto stored = OSTREL_TRY(chat_history::read_stored_attachment_meta(value, "struct AttachmentMetaIn"));
    // The values are matched by position, so this order must follow the member order of
    // AttachmentMetaIn. The strings are moved out of the local record, which is not used
    // afterwards.
    return AttachmentMetaIn{std::move(stored.id), std::move(stored.mime), stored.width, stored.height,
                            std::move(stored.name)};
}

} // namespace ostrel::chat_context

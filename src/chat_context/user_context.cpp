#include "chat_context/user_context.hpp"

#include <span>
#include <string_view>

#include "chat_history/chat_message_record.hpp"
#include "util/decode_messages.hpp"
#include "util/json/json_reader.hpp"

namespace ostrel::chat_context {
namespace {

using Json = nlohmann::ordered_json;
using Reader = json::ObjectReader<Json>;

template <class T, class Read>
Result<std::vector<T>> read_list(const Json& value, Read&& read)
{
    if (!value.is_array())
        return fail(json::mismatch(value, decode::kSequence));
    std::vector<T> items;
    items.reserve(value.size());
    for (const auto& item : value)
        items.push_back(OSTREL_TRY(read(item)));
    return items;
}

Result<std::vector<std::string>> read_texts(const Json& value)
{
    return read_list<std::string>(value, json::read_string<Json>);
}

template <class Read>
auto optional_of(const Json& value, Read&& read)
{
    return json::read_optional(&value, std::forward<Read>(read));
}

// Every field in `fields` must have been met.
Result<void> require_all(const Reader& reader, std::initializer_list<std::size_t> fields)
{
    for (const std::size_t field : fields)
        OSTREL_TRY_VOID(reader.require(field));
    return ok();
}

Result<SelectionContext> read_selection(const Json& value)
{
    constexpr std::string_view fields[] = {"text", "start_offset", "end_offset", "is_collapsed"};
    auto reader = OSTREL_TRY(Reader::open(value, "struct SelectionContext", fields));
    SelectionContext selection;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: selection.text = OSTREL_TRY(json::read_string(member->value)); break;
        case 1: selection.start_offset = OSTREL_TRY(json::read_u64(member->value)); break;
        case 2: selection.end_offset = OSTREL_TRY(json::read_u64(member->value)); break;
        case 3: selection.is_collapsed = OSTREL_TRY(json::read_bool(member->value)); break;
        }
    }
    OSTREL_TRY_VOID(require_all(reader, {0, 1, 2, 3}));
    return selection;
}

Result<ViewportContext> read_viewport(const Json& value)
{
    constexpr std::string_view fields[] = {"scroll_percentage", "section_display"};
    auto reader = OSTREL_TRY(Reader::open(value, "struct ViewportContext", fields));
    ViewportContext viewport;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: viewport.scroll_percentage = OSTREL_TRY(json::read_f32(member->value)); break;
        case 1: viewport.section_display = OSTREL_TRY(optional_of(member->value, json::read_string<Json>)); break;
        }
    }
    OSTREL_TRY_VOID(reader.require(0));
    return viewport;
}

Result<FocusContext> read_focus(const Json& value)
{
    constexpr std::string_view fields[] = {"cursor_offset", "line_preview"};
    auto reader = OSTREL_TRY(Reader::open(value, "struct FocusContext", fields));
    FocusContext focus;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: focus.cursor_offset = OSTREL_TRY(json::read_u64(member->value)); break;
        case 1: focus.line_preview = OSTREL_TRY(json::read_string(member->value)); break;
        }
    }
    OSTREL_TRY_VOID(require_all(reader, {0, 1}));
    return focus;
}

Result<AssessmentsDigest> read_assessments(const Json& value)
{
    constexpr std::string_view fields[] = {"red", "yellow", "green", "red_comments"};
    auto reader = OSTREL_TRY(Reader::open(value, "struct AssessmentsDigest", fields));
    AssessmentsDigest assessments;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: assessments.red = OSTREL_TRY(json::read_u64(member->value)); break;
        case 1: assessments.yellow = OSTREL_TRY(json::read_u64(member->value)); break;
        case 2: assessments.green = OSTREL_TRY(json::read_u64(member->value)); break;
        case 3: assessments.red_comments = OSTREL_TRY(read_texts(member->value)); break;
        }
    }
    OSTREL_TRY_VOID(require_all(reader, {0, 1, 2}));
    return assessments;
}

Result<AnnotationsDigest> read_annotations(const Json& value)
{
    constexpr std::string_view fields[] = {"count", "colors"};
    auto reader = OSTREL_TRY(Reader::open(value, "struct AnnotationsDigest", fields));
    AnnotationsDigest annotations;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: annotations.count = OSTREL_TRY(json::read_u64(member->value)); break;
        case 1: annotations.colors = OSTREL_TRY(read_texts(member->value)); break;
        }
    }
    OSTREL_TRY_VOID(reader.require(0));
    return annotations;
}

Result<MarkersDigest> read_markers(const Json& value)
{
    constexpr std::string_view fields[] = {"assessments", "annotations"};
    auto reader = OSTREL_TRY(Reader::open(value, "struct MarkersDigest", fields));
    MarkersDigest markers;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: markers.assessments = OSTREL_TRY(optional_of(member->value, read_assessments)); break;
        case 1: markers.annotations = OSTREL_TRY(optional_of(member->value, read_annotations)); break;
        }
    }
    return markers;
}

Result<PendingPlanDigest> read_pending_plan(const Json& value)
{
    constexpr std::string_view fields[] = {"title", "completed_steps", "total_steps"};
    auto reader = OSTREL_TRY(Reader::open(value, "struct PendingPlanDigest", fields));
    PendingPlanDigest plan;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: plan.title = OSTREL_TRY(json::read_string(member->value)); break;
        case 1: plan.completed_steps = OSTREL_TRY(json::read_u64(member->value)); break;
        case 2: plan.total_steps = OSTREL_TRY(json::read_u64(member->value)); break;
        }
    }
    OSTREL_TRY_VOID(require_all(reader, {0, 1, 2}));
    return plan;
}

} // namespace

Result<UserContext> deserialize_user_context(const Json& value)
{
    constexpr std::string_view fields[] = {"selection",      "viewport",     "focus",
                                           "active_markers", "pending_plan", "captured_at"};
    auto reader = OSTREL_TRY(Reader::open(value, "struct UserContext", fields));
    UserContext context;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: context.selection = OSTREL_TRY(optional_of(member->value, read_selection)); break;
        case 1: context.viewport = OSTREL_TRY(optional_of(member->value, read_viewport)); break;
        case 2: context.focus = OSTREL_TRY(optional_of(member->value, read_focus)); break;
        case 3: context.active_markers = OSTREL_TRY(optional_of(member->value, read_markers)); break;
        case 4: context.pending_plan = OSTREL_TRY(optional_of(member->value, read_pending_plan)); break;
        case 5: context.captured_at = OSTREL_TRY(json::read_string(member->value)); break;
        }
    }
    // In the array form the selection, viewport and focus hold their places, as null when absent;
    // only the last three may be left off.
    if (value.is_array())
        OSTREL_TRY_VOID(require_all(reader, {0, 1, 2}));
    return context;
}

Result<AttachmentMetaIn> deserialize_attachment_meta(const Json& value)
{
    auto stored = OSTREL_TRY(chat_history::read_stored_attachment_meta(value, "struct AttachmentMetaIn"));
    return AttachmentMetaIn{std::move(stored.id), std::move(stored.mime), stored.width, stored.height,
                            std::move(stored.name)};
}

} // namespace ostrel::chat_context

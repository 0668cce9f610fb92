#include "chat_history/tool_result_readers.hpp"

#include <initializer_list>

#include "util/decode_messages.hpp"
#include "util/json/json_parse.hpp"
#include "util/json/json_reader.hpp"

namespace ostrel::chat_history {

using namespace chat_tools;

namespace {

using Json = nlohmann::ordered_json;
using Reader = json::ObjectReader<Json>;

// The document behind a marker. Duplicate keys are kept, so that each record reader refuses its
// own fields given twice and passes over any other key. The parser would skip a byte-order mark
// at the start; only white space may stand there.
Result<Json> parse_document(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        return fail("expected value at line 1 column 1");
    return json::parse_strict_ordered(text, json::DuplicateKeys::Keep);
}

// The missing fields of a record read: the required ones of the object form, every field of the
// array form (the array holds all of them or the record does not read).
Result<void> settle(const Reader& reader, const Json& value, std::initializer_list<std::size_t> required,
                    std::size_t field_count)
{
    if (value.is_array()) {
        for (std::size_t field = 0; field < field_count; ++field)
            OSTREL_TRY_VOID(reader.require(field));
        return ok();
    }
    for (std::size_t field : required)
        OSTREL_TRY_VOID(reader.require(field));
    return ok();
}

template <class Read>
auto read_list(const Json& value, Read&& read) -> Result<std::vector<typename std::invoke_result_t<Read&, const Json&>::value_type>>
{
    if (!value.is_array())
        return fail(json::mismatch(value, decode::kSequence));
    std::vector<typename std::invoke_result_t<Read&, const Json&>::value_type> items;
    items.reserve(value.size());
    for (const auto& element : value)
        items.push_back(OSTREL_TRY(std::invoke(read, element)));
    return items;
}

Result<std::string> text(const Json& value) { return json::read_string(value); }
Result<bool> flag(const Json& value) { return json::read_bool(value); }
Result<std::uint64_t> count(const Json& value) { return json::read_u64(value); }

Result<std::optional<std::string>> optional_text(const Json& value) { return json::read_optional(&value, text); }

// --- Targets.

constexpr std::string_view kMatchFields[] = {"from", "to"};

Result<PatternMatchResult> read_pattern_match(const Json& value)
{
    auto reader = OSTREL_TRY(Reader::open(value, "struct PatternMatchResult", kMatchFields));
    PatternMatchResult match;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: match.from = OSTREL_TRY(count(member->value)); break;
        case 1: match.to = OSTREL_TRY(count(member->value)); break;
        }
    }
    OSTREL_TRY_VOID(settle(reader, value, {0, 1}, std::size(kMatchFields)));
    return match;
}

constexpr std::string_view kTargetVariants[] = {"range", "pattern"};
constexpr std::string_view kRangeFields[] = {"from", "to"};
constexpr std::string_view kPatternFields[] = {"pattern", "match_all", "matches"};

// The variant's own keys are read from the same object; `type` is among the keys it passes over.
Result<RangeTarget> read_range_target(const Json& value)
{
    auto reader = OSTREL_TRY(Reader::open(value, "struct Range", kRangeFields));
    RangeTarget range;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: range.from = OSTREL_TRY(count(member->value)); break;
        case 1: range.to = OSTREL_TRY(count(member->value)); break;
        }
    }
    OSTREL_TRY_VOID(settle(reader, value, {0, 1}, std::size(kRangeFields)));
    return range;
}

Result<PatternTarget> read_pattern_target(const Json& value)
{
    auto reader = OSTREL_TRY(Reader::open(value, "struct Pattern", kPatternFields));
    PatternTarget pattern;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: pattern.pattern = OSTREL_TRY(text(member->value)); break;
        case 1: pattern.match_all = OSTREL_TRY(flag(member->value)); break;
        case 2: pattern.matches = OSTREL_TRY(read_list(member->value, read_pattern_match)); break;
        }
    }
    OSTREL_TRY_VOID(settle(reader, value, {0, 1, 2}, std::size(kPatternFields)));
    return pattern;
}

Result<AnnotateResultTarget> read_target(const Json& value)
{
    if (!value.is_object())
        return fail(json::mismatch(value, "internally tagged enum AnnotateResultTarget"));
    const Json* type = nullptr;
    for (auto member = value.begin(); member != value.end(); ++member) {
        if (member.key() != "type")
            continue;
        if (type)
            return fail(decode::duplicate_field("type"));
        type = &member.value();
    }
    if (!type)
        return fail(decode::missing_field("type"));
    const auto variant = OSTREL_TRY(json::read_variant(*type, kTargetVariants));
    if (variant == 0)
        return AnnotateResultTarget(OSTREL_TRY(read_range_target(value)));
    return AnnotateResultTarget(OSTREL_TRY(read_pattern_target(value)));
}

// --- Annotations.

constexpr std::string_view kAnnotateItemFields[] = {"id", "color", "comment", "target"};

Result<AnnotateResultItem> read_annotate_item(const Json& value)
{
    auto reader = OSTREL_TRY(Reader::open(value, "struct AnnotateResultItem", kAnnotateItemFields));
    AnnotateResultItem item;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: item.id = OSTREL_TRY(text(member->value)); break;
        case 1: item.color = OSTREL_TRY(text(member->value)); break;
        case 2: item.comment = OSTREL_TRY(optional_text(member->value)); break;
        case 3: item.target = OSTREL_TRY(read_target(member->value)); break;
        }
    }
    OSTREL_TRY_VOID(settle(reader, value, {0, 1, 3}, std::size(kAnnotateItemFields)));
    return item;
}

constexpr std::string_view kAnnotateFields[] = {"summary", "annotations", "clear_existing"};

Result<AnnotateResultData> read_annotate_data(const Json& value)
{
    auto reader = OSTREL_TRY(Reader::open(value, "struct AnnotateResultData", kAnnotateFields));
    AnnotateResultData data;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: data.summary = OSTREL_TRY(text(member->value)); break;
        case 1: data.annotations = OSTREL_TRY(read_list(member->value, read_annotate_item)); break;
        case 2: data.clear_existing = OSTREL_TRY(flag(member->value)); break;
        }
    }
    OSTREL_TRY_VOID(settle(reader, value, {0, 1, 2}, std::size(kAnnotateFields)));
    return data;
}

// --- Assessment.

constexpr std::string_view kFindingFields[] = {"description", "severity", "suggestion", "target"};

Result<AssessResultFinding> read_finding(const Json& value)
{
    auto reader = OSTREL_TRY(Reader::open(value, "struct AssessResultFinding", kFindingFields));
    AssessResultFinding finding;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: finding.description = OSTREL_TRY(text(member->value)); break;
        case 1: finding.severity = OSTREL_TRY(text(member->value)); break;
        case 2: finding.suggestion = OSTREL_TRY(optional_text(member->value)); break;
        case 3: finding.target = OSTREL_TRY(json::read_optional(&member->value, read_target)); break;
        }
    }
    OSTREL_TRY_VOID(settle(reader, value, {0, 1}, std::size(kFindingFields)));
    return finding;
}

constexpr std::string_view kAssessFields[] = {"status", "reason", "findings", "category"};

Result<AssessResultData> read_assess_data(const Json& value)
{
    auto reader = OSTREL_TRY(Reader::open(value, "struct AssessResultData", kAssessFields));
    AssessResultData data;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: data.status = OSTREL_TRY(text(member->value)); break;
        case 1: data.reason = OSTREL_TRY(text(member->value)); break;
        case 2: data.findings = OSTREL_TRY(read_list(member->value, read_finding)); break;
        case 3: data.category = OSTREL_TRY(optional_text(member->value)); break;
        }
    }
    OSTREL_TRY_VOID(settle(reader, value, {0, 1, 2}, std::size(kAssessFields)));
    return data;
}

// --- Markers.

constexpr std::string_view kMarkerFields[] = {"id",      "text_match", "color",     "status",
                                              "comment", "category",   "semantics", "matched"};

Result<MarkersResultMarker> read_marker(const Json& value)
{
    auto reader = OSTREL_TRY(Reader::open(value, "struct MarkersResultMarker", kMarkerFields));
    MarkersResultMarker marker;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: marker.id = OSTREL_TRY(text(member->value)); break;
        case 1: marker.text_match = OSTREL_TRY(text(member->value)); break;
        case 2: marker.color = OSTREL_TRY(text(member->value)); break;
        case 3: marker.status = OSTREL_TRY(optional_text(member->value)); break;
        case 4: marker.comment = OSTREL_TRY(text(member->value)); break;
        case 5: marker.category = OSTREL_TRY(optional_text(member->value)); break;
        case 6: marker.semantics = OSTREL_TRY(text(member->value)); break;
        case 7: marker.matched = OSTREL_TRY(flag(member->value)); break;
        }
    }
    OSTREL_TRY_VOID(settle(reader, value, {0, 1, 2, 4, 6, 7}, std::size(kMarkerFields)));
    return marker;
}

constexpr std::string_view kMarkersFields[] = {"markers", "label", "matched_count", "total_count"};

Result<MarkersResultData> read_markers_data(const Json& value)
{
    auto reader = OSTREL_TRY(Reader::open(value, "struct MarkersResultData", kMarkersFields));
    MarkersResultData data;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: data.markers = OSTREL_TRY(read_list(member->value, read_marker)); break;
        case 1: data.label = OSTREL_TRY(optional_text(member->value)); break;
        case 2: data.matched_count = OSTREL_TRY(count(member->value)); break;
        case 3: data.total_count = OSTREL_TRY(count(member->value)); break;
        }
    }
    OSTREL_TRY_VOID(settle(reader, value, {0, 2, 3}, std::size(kMarkersFields)));
    return data;
}

constexpr std::string_view kClearMarkersFields[] = {"scope"};

Result<ClearMarkersResultData> read_clear_markers_data(const Json& value)
{
    auto reader = OSTREL_TRY(Reader::open(value, "struct ClearMarkersResultData", kClearMarkersFields));
    ClearMarkersResultData data;
    while (auto member = OSTREL_TRY(reader.next())) {
        if (member->index == 0)
            data.scope = OSTREL_TRY(text(member->value));
    }
    OSTREL_TRY_VOID(settle(reader, value, {0}, std::size(kClearMarkersFields)));
    return data;
}

// --- Plans.

constexpr std::string_view kStepStatuses[] = {"pending", "in_progress", "completed", "skipped"};

Result<PlanStepStatus> read_step_status(const Json& value)
{
    return static_cast<PlanStepStatus>(OSTREL_TRY(json::read_variant(value, kStepStatuses)));
}

constexpr std::string_view kStepFields[] = {"id", "description", "status", "result"};

Result<PlanStep> read_step(const Json& value)
{
    auto reader = OSTREL_TRY(Reader::open(value, "struct PlanStep", kStepFields));
    PlanStep step;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: step.id = OSTREL_TRY(text(member->value)); break;
        case 1: step.description = OSTREL_TRY(text(member->value)); break;
        // Absent is pending; null is no status name and fails.
        case 2: step.status = OSTREL_TRY(read_step_status(member->value)); break;
        case 3: step.result = OSTREL_TRY(optional_text(member->value)); break;
        }
    }
    OSTREL_TRY_VOID(settle(reader, value, {0, 1}, std::size(kStepFields)));
    return step;
}

constexpr std::string_view kPlanFields[] = {"title", "steps", "current_step_index", "created_at", "completed_at"};

Result<PlanResultData> read_plan_data(const Json& value)
{
    auto reader = OSTREL_TRY(Reader::open(value, "struct PlanResultData", kPlanFields));
    PlanResultData data;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: data.title = OSTREL_TRY(optional_text(member->value)); break;
        case 1: data.steps = OSTREL_TRY(read_list(member->value, read_step)); break;
        case 2: data.current_step_index = OSTREL_TRY(json::read_i32(member->value)); break;
        case 3: data.created_at = OSTREL_TRY(text(member->value)); break;
        case 4: data.completed_at = OSTREL_TRY(optional_text(member->value)); break;
        }
    }
    OSTREL_TRY_VOID(settle(reader, value, {1, 2, 3}, std::size(kPlanFields)));
    return data;
}

template <class Record>
Result<Record> read_document(std::string_view text, Result<Record> (*read)(const Json&))
{
    auto value = OSTREL_TRY(parse_document(text));
    return read(value);
}

} // namespace

Result<AnnotateResultData> read_annotate_result(std::string_view text)
{
    return read_document(text, read_annotate_data);
}

Result<AssessResultData> read_assess_result(std::string_view text)
{
    return read_document(text, read_assess_data);
}

Result<MarkersResultData> read_markers_result(std::string_view text)
{
    return read_document(text, read_markers_data);
}

Result<ClearMarkersResultData> read_clear_markers_result(std::string_view text)
{
    return read_document(text, read_clear_markers_data);
}

Result<PlanResultData> read_plan_result(std::string_view text)
{
    return read_document(text, read_plan_data);
}

} // namespace ostrel::chat_history

/*
 * Parses the JSON text of a tool result and rebuilds the typed record from it. Each public reader
 * goes through read_document, which parses the text once and hands the value to the reader of the
 * outermost record. A record is described by a constexpr table that pairs a key with a member, a
 * value reader and a presence rule, and json::read_record applies the table. Nested records are
 * built from the inside out, so a reader stands above the table that names it. The first failure
 * at any depth is returned as the failure of the whole text.
 */
#include "chat_history/tool_result_readers.hpp"

#include "util/decode_messages.hpp"
#include "util/json/json_parse.hpp"
#include "util/json/json_fields.hpp"

namespace ostrel::chat_history {

using namespace chat_tools;

namespace {

using Json = nlohmann::ordered_json;

// The document behind a marker. Duplicate keys are kept, so that each record reader refuses its
// own fields given twice and passes over any other key. The parser would skip a byte-order mark
// at the start; only white space may stand there.
Result<Json> parse_document(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        return fail("expected value at line 1 column 1");
    return json::parse_strict_ordered(text, json::DuplicateKeys::Keep);
}

// Reads an array by applying `read` to its elements in order. The element type comes from the
// reader's own result, so a reader giving Result<PlanStep> yields a vector of PlanStep. An empty
// array gives an empty vector, and the first element that fails ends the list with its failure.
template <class Read>
auto read_list(const Json& value, Read&& read) -> Result<std::vector<typename std::invoke_result_t<Read&, const Json&>::value_type>>
{
    // Needed because the loop below would also run over other JSON types: an object would give its
    // values, and null would pass as an empty list.
    if (!value.is_array())
        return fail(json::mismatch(value, decode::kSequence));
    std::vector<typename std::invoke_result_t<Read&, const Json&>::value_type> items;
    items.reserve(value.size());
    for (const auto& element : value)
        items.push_back(OSTREL_TRY(std::invoke(read, element)));
    return items;
}

// These wrappers give the json readers the plain shape `Result<T>(const Json&)`, so that the field
// tables can name them as template arguments.
Result<std::string> text(const Json& value) { return json::read_string(value); }
Result<bool> flag(const Json& value) { return json::read_bool(value); }
Result<std::uint64_t> count(const Json& value) { return json::read_u64(value); }
// Signed, so -1 reads as well. Nothing here compares the index with the number of steps; code that
// uses it to pick a step has to do so.
Result<std::int32_t> read_index(const Json& value) { return json::read_i32(value); }

// The pointer is never null here, so of the two ways to have no value only a JSON null arises in
// this function.
Result<std::optional<std::string>> optional_text(const Json& value) { return json::read_optional(&value, text); }

// Makes a list reader out of an element reader. The element reader is a template argument, which
// leaves a plain function that a table can name in turn, as in `list_of<read_step>`.
template <auto Read>
auto list_of(const Json& value)
{
    return read_list(value, Read);
}

// In the array form every field is there (InArray), or the record does not read.

// --- Targets.

constexpr Field<PatternMatchResult, Json> kMatchFields[] = {
    read_by<Json, &PatternMatchResult::from, count>("from", Presence::Required),
    read_by<Json, &PatternMatchResult::to, count>("to", Presence::Required),
};

// The two offsets are read independently and are not compared with each other.
Result<PatternMatchResult> read_pattern_match(const Json& value) { return json::read_record(value, "struct PatternMatchResult", kMatchFields); }

// The order matters: read_target takes index 0 for a range and anything else for a pattern. A
// further variant needs its own branch there.
constexpr std::string_view kTargetVariants[] = {"range", "pattern"};
// The variant's own keys are read from the same object; `type` is among the keys it passes over.
constexpr Field<RangeTarget, Json> kRangeFields[] = {
    read_by<Json, &RangeTarget::from, count>("from", Presence::Required),
    read_by<Json, &RangeTarget::to, count>("to", Presence::Required),
};

Result<RangeTarget> read_range_target(const Json& value) { return json::read_record(value, "struct Range", kRangeFields); }

constexpr Field<PatternTarget, Json> kPatternFields[] = {
    read_by<Json, &PatternTarget::pattern, text>("pattern", Presence::Required),
    read_by<Json, &PatternTarget::match_all, flag>("match_all", Presence::Required),
    read_by<Json, &PatternTarget::matches, list_of<read_pattern_match>>("matches", Presence::Required),
};

Result<PatternTarget> read_pattern_target(const Json& value) { return json::read_record(value, "struct Pattern", kPatternFields); }

// Reads the tag first and then the same object again as the variant it names. For {"from": 2,
// "type": "range", "to": 5} the loop finds the tag at the second key, the variant index is 0, and
// the second reading gives from 2 and to 5.
Result<AnnotateResultTarget> read_target(const Json& value)
{
    // A target has no array form, unlike the records: ["range", 2, 5] fails here. The variant
    // readers below therefore only ever get an object.
    if (!value.is_object())
        return fail(json::mismatch(value, "internally tagged enum AnnotateResultTarget"));
    const Json* type = nullptr;
    // Walks all the keys instead of looking one up, because a lookup would stop at the first
    // `type` and hide a second one. The variant's reader would not notice it either, since it
    // passes over that key.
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

constexpr Field<AnnotateResultItem, Json> kAnnotateItemFields[] = {
    read_by<Json, &AnnotateResultItem::id, text>("id", Presence::Required),
    read_by<Json, &AnnotateResultItem::color, text>("color", Presence::Required),
    read_by<Json, &AnnotateResultItem::comment, optional_text>("comment", Presence::InArray),
    read_by<Json, &AnnotateResultItem::target, read_target>("target", Presence::Required),
};

// By key, an item without `comment` reads and has no comment. As an array it needs all four
// values, so ["a", "red", null, target] reads and ["a", "red", target] does not.
Result<AnnotateResultItem> read_annotate_item(const Json& value) { return json::read_record(value, "struct AnnotateResultItem", kAnnotateItemFields); }

// The order of the entries is the order of the array form: ["done", [], false] is the summary
// "done", no annotations and clear_existing false. Moving an entry changes what such an array
// means.
constexpr Field<AnnotateResultData, Json> kAnnotateFields[] = {
    read_by<Json, &AnnotateResultData::summary, text>("summary", Presence::Required),
    read_by<Json, &AnnotateResultData::annotations, list_of<read_annotate_item>>("annotations", Presence::Required),
    read_by<Json, &AnnotateResultData::clear_existing, flag>("clear_existing", Presence::Required),
};

Result<AnnotateResultData> read_annotate_data(const Json& value) { return json::read_record(value, "struct AnnotateResultData", kAnnotateFields); }

// --- Assessment.

Result<std::optional<AnnotateResultTarget>> optional_target(const Json& value) { return json::read_optional(&value, read_target); }

// A finding may do without a target, but a target that is present and malformed fails the finding,
// and with it the whole assessment.
constexpr Field<AssessResultFinding, Json> kFindingFields[] = {
    read_by<Json, &AssessResultFinding::description, text>("description", Presence::Required),
    read_by<Json, &AssessResultFinding::severity, text>("severity", Presence::Required),
    read_by<Json, &AssessResultFinding::suggestion, optional_text>("suggestion", Presence::InArray),
    read_by<Json, &AssessResultFinding::target, optional_target>("target", Presence::InArray),
};

// `severity` is taken as any text; it is not held against a list of names as a step's status is.
Result<AssessResultFinding> read_finding(const Json& value) { return json::read_record(value, "struct AssessResultFinding", kFindingFields); }

constexpr Field<AssessResultData, Json> kAssessFields[] = {
    read_by<Json, &AssessResultData::status, text>("status", Presence::Required),
    read_by<Json, &AssessResultData::reason, text>("reason", Presence::Required),
    read_by<Json, &AssessResultData::findings, list_of<read_finding>>("findings", Presence::Required),
    read_by<Json, &AssessResultData::category, optional_text>("category", Presence::InArray),
};

// With `category` last, ["red", "why", [], null] reads as an assessment without a category, while
// the same array without the null fails.
Result<AssessResultData> read_assess_data(const Json& value) { return json::read_record(value, "struct AssessResultData", kAssessFields); }

// --- Markers.

constexpr Field<MarkersResultMarker, Json> kMarkerFields[] = {
    read_by<Json, &MarkersResultMarker::id, text>("id", Presence::Required),
    read_by<Json, &MarkersResultMarker::text_match, text>("text_match", Presence::Required),
    read_by<Json, &MarkersResultMarker::color, text>("color", Presence::Required),
    read_by<Json, &MarkersResultMarker::status, optional_text>("status", Presence::InArray),
    read_by<Json, &MarkersResultMarker::comment, text>("comment", Presence::Required),
    read_by<Json, &MarkersResultMarker::category, optional_text>("category", Presence::InArray),
    read_by<Json, &MarkersResultMarker::semantics, text>("semantics", Presence::Required),
    read_by<Json, &MarkersResultMarker::matched, flag>("matched", Presence::Required),
};

Result<MarkersResultMarker> read_marker(const Json& value) { return json::read_record(value, "struct MarkersResultMarker", kMarkerFields); }

constexpr Field<MarkersResultData, Json> kMarkersFields[] = {
    read_by<Json, &MarkersResultData::markers, list_of<read_marker>>("markers", Presence::Required),
    read_by<Json, &MarkersResultData::label, optional_text>("label", Presence::InArray),
    read_by<Json, &MarkersResultData::matched_count, count>("matched_count", Presence::Required),
    read_by<Json, &MarkersResultData::total_count, count>("total_count", Presence::Required),
};

Result<MarkersResultData> read_markers_data(const Json& value) { return json::read_record(value, "struct MarkersResultData", kMarkersFields); }

constexpr Field<ClearMarkersResultData, Json> kClearMarkersFields[] = {
    read_by<Json, &ClearMarkersResultData::scope, text>("scope", Presence::Required),
};

Result<ClearMarkersResultData> read_clear_markers_data(const Json& value) { return json::read_record(value, "struct ClearMarkersResultData", kClearMarkersFields); }

// --- Plans.

constexpr std::string_view kStepStatuses[] = {"pending", "in_progress", "completed", "skipped"};

Result<PlanStepStatus> read_step_status(const Json& value)
{
    // The index into kStepStatuses becomes the enumerator, so PlanStepStatus must list its values
    // in the same order from 0: "in_progress" is index 1. Reordering either one alone would
    // silently change the meaning of stored plans.
    return static_cast<PlanStepStatus>(OSTREL_TRY(json::read_variant(value, kStepStatuses)));
}

constexpr Field<PlanStep, Json> kStepFields[] = {
    read_by<Json, &PlanStep::id, text>("id", Presence::Required),
    read_by<Json, &PlanStep::description, text>("description", Presence::Required),
    // Absent is pending; null is no status name and fails.
    read_by<Json, &PlanStep::status, read_step_status>("status", Presence::InArray),
    read_by<Json, &PlanStep::result, optional_text>("result", Presence::InArray),
};

Result<PlanStep> read_step(const Json& value) { return json::read_record(value, "struct PlanStep", kStepFields); }

// `created_at` and `completed_at` are kept as plain text; no date is parsed or checked.
constexpr Field<PlanResultData, Json> kPlanFields[] = {
    read_by<Json, &PlanResultData::title, optional_text>("title", Presence::InArray),
    read_by<Json, &PlanResultData::steps, list_of<read_step>>("steps", Presence::Required),
    read_by<Json, &PlanResultData::current_step_index, read_index>("current_step_index", Presence::Required),
    read_by<Json, &PlanResultData::created_at, text>("created_at", Presence::Required),
    read_by<Json, &PlanResultData::completed_at, optional_text>("completed_at", Presence::InArray),
};

Result<PlanResultData> read_plan_data(const Json& value) { return json::read_record(value, "struct PlanResultData", kPlanFields); }

// Parses and then reads; a text that does not parse never reaches `read`. The parsed value dies on
// return, so a record has to own its texts rather than point into the document.
template <class Record>
Result<Record> read_document(std::string_view text, Result<Record> (*read)(const Json&))
{
    auto value = OSTREL_TRY(parse_document(text));
    return read(value);
}

} // namespace

// The caller chooses the reader. The text does not say which record it holds, and a wrong choice
// shows only when a required key is missing or a value does not fit.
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

// An object with a text under `scope` is enough here, whatever other keys it has.
Result<ClearMarkersResultData> read_clear_markers_result(std::string_view text)
{
    return read_document(text, read_clear_markers_data);
}

Result<PlanResultData> read_plan_result(std::string_view text)
{
    return read_document(text, read_plan_data);
}

} // namespace ostrel::chat_history

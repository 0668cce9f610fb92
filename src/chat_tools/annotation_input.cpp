/*
 * Reads the JSON inputs of the annotation tools into their structs, one constexpr field table per
 * struct. The four tool-level functions take the input in the order it was sent, pass it through
 * records::sorted and read the result. The nested functions get values from inside that sorted
 * copy and so do not sort again. The tables name the nested functions before their definitions,
 * which works because the header declares them.
 */
#include "chat_tools/annotation_input.hpp"

#include "chat_tools/record_reader.hpp"

namespace ostrel::chat_tools {

namespace {

using records::Json;
using records::list_of;
using records::read_optional_string;

// Lets `range` be null as well as absent. Any other value must be a full range: an empty object
// fails for its missing offsets, and that fails the annotation.
Result<std::optional<CharRange>> read_optional_range(const Json& value)
{
    if (value.is_null())
        return std::nullopt;
    return std::optional(OSTREL_TRY(deserialize_char_range(value)));
}

// Fields in declaration order: the order in which missing ones are named.
constexpr Field<CharRange, Json> kRangeFields[] = {
    read_by<Json, &CharRange::from, records::read_unsigned>("from", Presence::Required),
    read_by<Json, &CharRange::to, records::read_unsigned>("to", Presence::Required),
};

// Neither `pattern` nor `range` is required, so an annotation with both or with neither still
// reads, and the choice is left to the tool. {"color": "red"} gives no pattern, no range and
// match_all true, the last from the struct's initialiser.
constexpr Field<AnnotationInput, Json> kAnnotationFields[] = {
    read_by<Json, &AnnotationInput::pattern, read_optional_string>("pattern"),
    read_by<Json, &AnnotationInput::range, read_optional_range>("range"),
    read_only_member<Json, &AnnotationInput::color>("color", Presence::Required),
    read_by<Json, &AnnotationInput::comment, read_optional_string>("comment"),
    read_only_member<Json, &AnnotationInput::match_all>("match_all"),
};

// A missing `clear_existing` keeps the struct's false.
constexpr Field<AnnotateToolInput, Json> kAnnotateFields[] = {
    read_by<Json, &AnnotateToolInput::annotations, list_of<deserialize_annotation_input>>("annotations", Presence::Required),
    read_only_member<Json, &AnnotateToolInput::clear_existing>("clear_existing"),
    read_by<Json, &AnnotateToolInput::summary, read_optional_string>("summary"),
};

// {"description": "x"} reads with the severity "info", which the struct supplies; changing the
// default means changing it there.
constexpr Field<AssessFinding, Json> kFindingFields[] = {
    read_by<Json, &AssessFinding::pattern, read_optional_string>("pattern"),
    read_only_member<Json, &AssessFinding::severity>("severity"),
    read_only_member<Json, &AssessFinding::description>("description", Presence::Required),
    read_by<Json, &AssessFinding::suggestion, read_optional_string>("suggestion"),
};

// Missing `findings` leaves an empty list, so an assessment of just status and reason reads.
constexpr Field<AssessToolInput, Json> kAssessFields[] = {
    read_only_member<Json, &AssessToolInput::status>("status", Presence::Required),
    read_only_member<Json, &AssessToolInput::reason>("reason", Presence::Required),
    read_by<Json, &AssessToolInput::findings, list_of<deserialize_assess_finding>>("findings"),
    read_by<Json, &AssessToolInput::category, read_optional_string>("category"),
};

// `comment` is required here, while AnnotationInput can do without one.
constexpr Field<AnnotateDocumentMarkerInput, Json> kMarkerFields[] = {
    read_only_member<Json, &AnnotateDocumentMarkerInput::text_match>("text_match", Presence::Required),
    read_only_member<Json, &AnnotateDocumentMarkerInput::color>("color", Presence::Required),
    read_by<Json, &AnnotateDocumentMarkerInput::status, read_optional_string>("status"),
    read_only_member<Json, &AnnotateDocumentMarkerInput::comment>("comment", Presence::Required),
    read_by<Json, &AnnotateDocumentMarkerInput::category, read_optional_string>("category"),
};

constexpr Field<AnnotateDocumentInput, Json> kAnnotateDocumentFields[] = {
    read_by<Json, &AnnotateDocumentInput::markers, list_of<deserialize_annotate_document_marker_input>>("markers", Presence::Required),
    read_by<Json, &AnnotateDocumentInput::label, read_optional_string>("label"),
};

constexpr Field<ClearMarkersInput, Json> kClearFields[] = {
    read_only_member<Json, &ClearMarkersInput::scope>("scope", Presence::Required),
};

} // namespace

// Also serves read_optional_range above. The offsets are not compared with each other or with a
// document's length.
Result<CharRange> deserialize_char_range(const Json& value)
{
    return records::read_record(value, "struct CharRange", kRangeFields);
}

Result<AnnotationInput> deserialize_annotation_input(const Json& value)
{
    return records::read_record(value, "struct AnnotationInput", kAnnotationFields);
}

// The sorted copy is a temporary that lasts until the reading is done; the struct keeps its own
// strings and lists, so nothing refers to it afterwards.
Result<AnnotateToolInput> deserialize_annotate_tool_input(const nlohmann::ordered_json& input)
{
    return records::read_record(records::sorted(input), "struct AnnotateToolInput", kAnnotateFields);
}

Result<AssessFinding> deserialize_assess_finding(const Json& value)
{
    return records::read_record(value, "struct AssessFinding", kFindingFields);
}

Result<AssessToolInput> deserialize_assess_tool_input(const nlohmann::ordered_json& input)
{
    return records::read_record(records::sorted(input), "struct AssessToolInput", kAssessFields);
}

Result<AnnotateDocumentMarkerInput> deserialize_annotate_document_marker_input(const Json& value)
{
    return records::read_record(value, "struct AnnotateDocumentMarkerInput", kMarkerFields);
}

Result<AnnotateDocumentInput> deserialize_annotate_document_input(const nlohmann::ordered_json& input)
{
    return records::read_record(records::sorted(input), "struct AnnotateDocumentInput", kAnnotateDocumentFields);
}

// Any text reads as a scope, even one that the tool's schema does not offer.
Result<ClearMarkersInput> deserialize_clear_markers_input(const nlohmann::ordered_json& input)
{
    return records::read_record(records::sorted(input), "struct ClearMarkersInput", kClearFields);
}

} // namespace ostrel::chat_tools

#include "chat_tools/annotation_input.hpp"

#include "chat_tools/record_reader.hpp"

namespace ostrel::chat_tools {

namespace {

using records::Json;
using records::open_object;
using records::read_list;
using records::read_optional_string;

// Fields in declaration order: the order in which missing ones are named.
constexpr std::string_view kAnnotateFields[] = {"annotations", "clear_existing", "summary"};
constexpr std::string_view kAnnotationFields[] = {"pattern", "range", "color", "comment", "match_all"};
constexpr std::string_view kRangeFields[] = {"from", "to"};
constexpr std::string_view kAssessFields[] = {"status", "reason", "findings", "category"};
constexpr std::string_view kFindingFields[] = {"pattern", "severity", "description", "suggestion"};
constexpr std::string_view kAnnotateDocumentFields[] = {"markers", "label"};
constexpr std::string_view kMarkerFields[] = {"text_match", "color", "status", "comment", "category"};
constexpr std::string_view kClearFields[] = {"scope"};

Result<std::optional<CharRange>> read_optional_range(const Json& value)
{
    if (value.is_null())
        return std::nullopt;
    return std::optional(OSTREL_TRY(deserialize_char_range(value)));
}

} // namespace

Result<CharRange> deserialize_char_range(const Json& value)
{
    auto object = OSTREL_TRY(open_object(value, "struct CharRange", kRangeFields));
    CharRange range;
    while (auto member = OSTREL_TRY(object.next())) {
        switch (member->index) {
        case 0: range.from = OSTREL_TRY(records::read_unsigned(member->value)); break;
        case 1: range.to = OSTREL_TRY(records::read_unsigned(member->value)); break;
        }
    }
    OSTREL_TRY_VOID(object.require(0));
    OSTREL_TRY_VOID(object.require(1));
    return range;
}

Result<AnnotationInput> deserialize_annotation_input(const Json& value)
{
    auto object = OSTREL_TRY(open_object(value, "struct AnnotationInput", kAnnotationFields));
    AnnotationInput annotation;
    while (auto member = OSTREL_TRY(object.next())) {
        switch (member->index) {
        case 0: annotation.pattern = OSTREL_TRY(read_optional_string(member->value)); break;
        case 1: annotation.range = OSTREL_TRY(read_optional_range(member->value)); break;
        case 2: annotation.color = OSTREL_TRY(json::read_string(member->value)); break;
        case 3: annotation.comment = OSTREL_TRY(read_optional_string(member->value)); break;
        case 4: annotation.match_all = OSTREL_TRY(json::read_bool(member->value)); break;
        }
    }
    OSTREL_TRY_VOID(object.require(2));
    return annotation;
}

Result<AnnotateToolInput> deserialize_annotate_tool_input(const nlohmann::ordered_json& input)
{
    const Json value = records::sorted(input);
    auto object = OSTREL_TRY(open_object(value, "struct AnnotateToolInput", kAnnotateFields));
    AnnotateToolInput record;
    while (auto member = OSTREL_TRY(object.next())) {
        switch (member->index) {
        case 0: record.annotations = OSTREL_TRY(read_list(member->value, deserialize_annotation_input)); break;
        case 1: record.clear_existing = OSTREL_TRY(json::read_bool(member->value)); break;
        case 2: record.summary = OSTREL_TRY(read_optional_string(member->value)); break;
        }
    }
    OSTREL_TRY_VOID(object.require(0));
    return record;
}

Result<AssessFinding> deserialize_assess_finding(const Json& value)
{
    auto object = OSTREL_TRY(open_object(value, "struct AssessFinding", kFindingFields));
    AssessFinding finding;
    while (auto member = OSTREL_TRY(object.next())) {
        switch (member->index) {
        case 0: finding.pattern = OSTREL_TRY(read_optional_string(member->value)); break;
        case 1: finding.severity = OSTREL_TRY(json::read_string(member->value)); break;
        case 2: finding.description = OSTREL_TRY(json::read_string(member->value)); break;
        case 3: finding.suggestion = OSTREL_TRY(read_optional_string(member->value)); break;
        }
    }
    OSTREL_TRY_VOID(object.require(2));
    return finding;
}

Result<AssessToolInput> deserialize_assess_tool_input(const nlohmann::ordered_json& input)
{
    const Json value = records::sorted(input);
    auto object = OSTREL_TRY(open_object(value, "struct AssessToolInput", kAssessFields));
    AssessToolInput record;
    while (auto member = OSTREL_TRY(object.next())) {
        switch (member->index) {
        case 0: record.status = OSTREL_TRY(json::read_string(member->value)); break;
        case 1: record.reason = OSTREL_TRY(json::read_string(member->value)); break;
        case 2: record.findings = OSTREL_TRY(read_list(member->value, deserialize_assess_finding)); break;
        case 3: record.category = OSTREL_TRY(read_optional_string(member->value)); break;
        }
    }
    OSTREL_TRY_VOID(object.require(0));
    OSTREL_TRY_VOID(object.require(1));
    return record;
}

Result<AnnotateDocumentMarkerInput> deserialize_annotate_document_marker_input(const Json& value)
{
    auto object = OSTREL_TRY(open_object(value, "struct AnnotateDocumentMarkerInput", kMarkerFields));
    AnnotateDocumentMarkerInput marker;
    while (auto member = OSTREL_TRY(object.next())) {
        switch (member->index) {
        case 0: marker.text_match = OSTREL_TRY(json::read_string(member->value)); break;
        case 1: marker.color = OSTREL_TRY(json::read_string(member->value)); break;
        case 2: marker.status = OSTREL_TRY(read_optional_string(member->value)); break;
        case 3: marker.comment = OSTREL_TRY(json::read_string(member->value)); break;
        case 4: marker.category = OSTREL_TRY(read_optional_string(member->value)); break;
        }
    }
    OSTREL_TRY_VOID(object.require(0));
    OSTREL_TRY_VOID(object.require(1));
    OSTREL_TRY_VOID(object.require(3));
    return marker;
}

Result<AnnotateDocumentInput> deserialize_annotate_document_input(const nlohmann::ordered_json& input)
{
    const Json value = records::sorted(input);
    auto object = OSTREL_TRY(open_object(value, "struct AnnotateDocumentInput", kAnnotateDocumentFields));
    AnnotateDocumentInput record;
    while (auto member = OSTREL_TRY(object.next())) {
        switch (member->index) {
        case 0:
            record.markers = OSTREL_TRY(read_list(member->value, deserialize_annotate_document_marker_input));
            break;
        case 1: record.label = OSTREL_TRY(read_optional_string(member->value)); break;
        }
    }
    OSTREL_TRY_VOID(object.require(0));
    return record;
}

Result<ClearMarkersInput> deserialize_clear_markers_input(const nlohmann::ordered_json& input)
{
    const Json value = records::sorted(input);
    auto object = OSTREL_TRY(open_object(value, "struct ClearMarkersInput", kClearFields));
    ClearMarkersInput record;
    while (auto member = OSTREL_TRY(object.next())) {
        if (member->index == 0)
            record.scope = OSTREL_TRY(json::read_string(member->value));
    }
    OSTREL_TRY_VOID(object.require(0));
    return record;
}

} // namespace ostrel::chat_tools

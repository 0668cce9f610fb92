#pragma once

// The inputs of the annotation tools (annotate, assess, annotate_document, clear_markers), read
// with record_reader.hpp's rules. Texts are taken as given: which colours, statuses and scopes
// mean something is the tools' business. A default fills only a missing key; null fails for
// every field that is not optional.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel::chat_tools {

struct CharRange {
    std::uint64_t from = 0; // characters of the document, `to` exclusive
    std::uint64_t to = 0;
    bool operator==(const CharRange&) const = default;
};

struct AnnotationInput {
    std::optional<std::string> pattern;
    std::optional<CharRange> range;
    std::string color;
    std::optional<std::string> comment;
    bool match_all = true;
    bool operator==(const AnnotationInput&) const = default;
};

struct AnnotateToolInput {
    std::vector<AnnotationInput> annotations;
    bool clear_existing = false;
    std::optional<std::string> summary;
    bool operator==(const AnnotateToolInput&) const = default;
};

struct AssessFinding {
    std::optional<std::string> pattern;
    std::string severity = "info";
    std::string description;
    std::optional<std::string> suggestion;
    bool operator==(const AssessFinding&) const = default;
};

struct AssessToolInput {
    std::string status;
    std::string reason;
    std::vector<AssessFinding> findings;
    std::optional<std::string> category;
    bool operator==(const AssessToolInput&) const = default;
};

struct AnnotateDocumentMarkerInput {
    std::string text_match;
    std::string color;
    std::optional<std::string> status;
    std::string comment;
    std::optional<std::string> category;
    bool operator==(const AnnotateDocumentMarkerInput&) const = default;
};

struct AnnotateDocumentInput {
    std::vector<AnnotateDocumentMarkerInput> markers;
    std::optional<std::string> label;
    bool operator==(const AnnotateDocumentInput&) const = default;
};

struct ClearMarkersInput {
    std::string scope;
    bool operator==(const ClearMarkersInput&) const = default;
};

// The tools' inputs as the model sent them.
Result<AnnotateToolInput> deserialize_annotate_tool_input(const nlohmann::ordered_json& value);
Result<AssessToolInput> deserialize_assess_tool_input(const nlohmann::ordered_json& value);
Result<AnnotateDocumentInput> deserialize_annotate_document_input(const nlohmann::ordered_json& value);
Result<ClearMarkersInput> deserialize_clear_markers_input(const nlohmann::ordered_json& value);

// The nested records, from values whose keys are already in byte order.
Result<AnnotationInput> deserialize_annotation_input(const nlohmann::json& value);
Result<CharRange> deserialize_char_range(const nlohmann::json& value);
Result<AssessFinding> deserialize_assess_finding(const nlohmann::json& value);
Result<AnnotateDocumentMarkerInput> deserialize_annotate_document_marker_input(const nlohmann::json& value);

} // namespace ostrel::chat_tools

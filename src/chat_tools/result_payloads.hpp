#pragma once

// The records behind the marker prefixes of tool results, and the records of the chat turn result
// that carry the tools' output (document mutations, tool-call records, memory changes), with one
// writer each.
//
// Writing: compact JSON; members in the order declared below; an optional member either left
// out or written as null, as its comment says; strings escaped only as JSON requires (quotation
// mark, reverse solidus, \b \t \n \f \r, other characters below U+0020 as lower-case \u00xx; DEL
// and non-ASCII written as their UTF-8 bytes), so the JSON part never holds a raw line feed. The
// edit review and the recipe result are free objects: their keys come in ascending byte order.
//
// A writer fails only when a string is not valid UTF-8; the tools then answer with
// kUnwritableResultText and is_error set, never with a marker followed by no JSON.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "chat_tools/document_mutation.hpp"
#include "util/result.hpp"

namespace ostrel::chat_tools {

inline constexpr std::string_view kAnnotationsPrefix = "ANNOTATIONS_RESULT:";
inline constexpr std::string_view kTrafficLightPrefix = "TRAFFIC_LIGHT_RESULT:";
inline constexpr std::string_view kMarkersPrefix = "MARKERS_RESULT:";
inline constexpr std::string_view kClearMarkersPrefix = "CLEAR_MARKERS_RESULT:";
inline constexpr std::string_view kPlanPrefix = "PLAN_RESULT:";
inline constexpr std::string_view kPlanUpdatePrefix = "PLAN_UPDATE:";
inline constexpr std::string_view kChoicePrefix = "AGENT_STOP:CHOICE_RESULT:";
inline constexpr std::string_view kEditReviewPrefix = "AGENT_STOP:EDIT_REVIEW:";
inline constexpr std::string_view kOstrelResultPrefix = "OSTREL_RESULT:";
// The results that begin with this end the turn until the user answers.
inline constexpr std::string_view kAgentStopPrefix = "AGENT_STOP:";

inline constexpr std::string_view kUnwritableResultText =
    "The tool result could not be written: it holds text that is not valid UTF-8.";

// --- Annotations (annotate).

struct PatternMatchResult {
    std::uint64_t from = 0; // byte offsets into the document, `to` exclusive
    std::uint64_t to = 0;
    bool operator==(const PatternMatchResult&) const = default;
};

struct RangeTarget {
    std::uint64_t from = 0; // character offsets, `to` exclusive
    std::uint64_t to = 0;
    bool operator==(const RangeTarget&) const = default;
};

struct PatternTarget {
    std::string pattern;
    bool match_all = true;
    std::vector<PatternMatchResult> matches;
    bool operator==(const PatternTarget&) const = default;
};

// Written as {"type":"range",...} or {"type":"pattern",...}.
using AnnotateResultTarget = std::variant<RangeTarget, PatternTarget>;

struct AnnotateResultItem {
    std::string id;
    std::string color;
    std::optional<std::string> comment; // null when absent
    AnnotateResultTarget target;
    bool operator==(const AnnotateResultItem&) const = default;
};

struct AnnotateResultData {
    std::string summary;
    std::vector<AnnotateResultItem> annotations;
    bool clear_existing = false;
    bool operator==(const AnnotateResultData&) const = default;
};

// --- Assessment (assess).

struct AssessResultFinding {
    std::string description;
    std::string severity;
    std::optional<std::string> suggestion;          // null when absent
    std::optional<AnnotateResultTarget> target;     // null when absent
    bool operator==(const AssessResultFinding&) const = default;
};

struct AssessResultData {
    std::string status;
    std::string reason;
    std::vector<AssessResultFinding> findings;
    std::optional<std::string> category; // null when absent
    bool operator==(const AssessResultData&) const = default;
};

// --- Markers (annotate_document, clear_markers).

struct MarkersResultMarker {
    std::string id;
    std::string text_match;
    std::string color;
    std::optional<std::string> status; // omitted when absent
    std::string comment;
    std::optional<std::string> category; // omitted when absent
    std::string semantics;               // "assessment" or "annotation"
    bool matched = false;
    bool operator==(const MarkersResultMarker&) const = default;
};

struct MarkersResultData {
    std::vector<MarkersResultMarker> markers;
    std::optional<std::string> label; // omitted when absent
    std::uint64_t matched_count = 0;
    std::uint64_t total_count = 0;
    bool operator==(const MarkersResultData&) const = default;
};

struct ClearMarkersResultData {
    std::string scope;
    bool operator==(const ClearMarkersResultData&) const = default;
};

// --- Plans (create_plan, update_plan).

enum class PlanStepStatus : std::uint8_t { Pending, InProgress, Completed, Skipped };
std::string_view plan_step_status_name(PlanStepStatus status); // "pending", "in_progress", ...

struct PlanStep {
    std::string id;
    std::string description;
    PlanStepStatus status = PlanStepStatus::Pending;
    std::optional<std::string> result; // omitted when absent
    bool operator==(const PlanStep&) const = default;
};

struct PlanResultData {
    std::optional<std::string> title; // omitted when absent
    std::vector<PlanStep> steps;
    std::int32_t current_step_index = 0;
    std::string created_at;
    std::optional<std::string> completed_at; // omitted when absent
    bool operator==(const PlanResultData&) const = default;
};

struct UpdateStep {
    std::string step_id;
    std::optional<std::string> status; // omitted when absent
    std::optional<std::string> result; // omitted when absent
    bool operator==(const UpdateStep&) const = default;
};

struct AddStep {
    std::optional<std::string> after_step_id; // omitted when absent; written before `description`
    std::string description;
    bool operator==(const AddStep&) const = default;
};

struct RemoveStep {
    std::string step_id;
    bool operator==(const RemoveStep&) const = default;
};

// Written as {"action":"update_step"|"add_step"|"remove_step",...}.
using PlanUpdate = std::variant<UpdateStep, AddStep, RemoveStep>;

struct UpdatePlanInput {
    std::optional<std::string> plan_message_id; // omitted when absent
    std::vector<PlanUpdate> updates;
    bool operator==(const UpdatePlanInput&) const = default;
};

// --- Questions to the user (prompt_user).

struct PromptOption {
    std::string value;
    std::string label;
    std::optional<std::string> description; // omitted when absent
    bool operator==(const PromptOption&) const = default;
};

struct UserPromptDef {
    std::string id;
    std::string question;
    std::string type;
    std::optional<std::vector<PromptOption>> options; // omitted when absent
    std::optional<std::string> default_value;         // "default", omitted when absent
    bool required = true;
    std::optional<std::string> answer; // omitted when absent; never set by the tool
    bool operator==(const UserPromptDef&) const = default;
};

enum class PromptStatus : std::uint8_t { Pending, Answered, Cancelled };

struct ChoiceResultData {
    std::optional<std::string> context; // omitted when absent
    std::vector<UserPromptDef> prompts;
    PromptStatus status = PromptStatus::Pending;
    std::optional<std::string> answered_at; // omitted when absent
    bool operator==(const ChoiceResultData&) const = default;
};

// --- Free objects: keys in ascending byte order.

struct EditReviewPayload {
    std::uint64_t edit_count = 0; // "editCount"
    std::string summary;
};

struct OstrelResultPayload {
    std::string ostrel_id;
    std::string output_type;
    std::string raw;
};

// --- Records of the chat turn result.

struct ToolCallRecord {
    std::string tool_name;
    nlohmann::ordered_json input;
    std::string output;
    bool is_error = false;
};

struct MemoryChanges {
    std::vector<std::string> added_rules; // never empty
    std::vector<std::string> rules_before;
};

// The JSON values, members in declared order.
nlohmann::ordered_json to_json(const AnnotateResultData& data);
nlohmann::ordered_json to_json(const AssessResultData& data);
nlohmann::ordered_json to_json(const MarkersResultData& data);
nlohmann::ordered_json to_json(const ClearMarkersResultData& data);
nlohmann::ordered_json to_json(const PlanResultData& data);
nlohmann::ordered_json to_json(const UpdatePlanInput& data);
nlohmann::ordered_json to_json(const ChoiceResultData& data);
nlohmann::json to_json(const EditReviewPayload& payload);
nlohmann::json to_json(const OstrelResultPayload& payload);
nlohmann::ordered_json to_json(const DocumentMutation& mutation);
nlohmann::ordered_json to_json(const ToolCallRecord& record);
nlohmann::ordered_json to_json(const MemoryChanges& changes);

// The compact text of a value under the writing conventions; fails on text that is not valid
// UTF-8.
Result<std::string> write_compact(const nlohmann::ordered_json& value);
Result<std::string> write_compact(const nlohmann::json& value);

// prefix + compact JSON + trailer; fails as write_compact does.
template <class Record>
Result<std::string> result_text(std::string_view prefix, const Record& record, std::string_view trailer = {})
{
    auto json_text = write_compact(to_json(record));
    if (!json_text)
        return json_text;
    std::string text;
    text.reserve(prefix.size() + json_text->size() + trailer.size());
    text.append(prefix).append(*json_text).append(trailer);
    return text;
}

} // namespace ostrel::chat_tools

/*
 * Turns the result records into JSON values and those values into compact text. The ordered
 * to_json overloads assign their keys one after another, and ordered_json keeps insertion order,
 * so the order of the assignments is the order of the output. Nested lists are built first and
 * then moved into their parent object. For an absent optional, null_or keeps the key with a null
 * while put_if drops the key, so the choice between them is part of the output format. Text that
 * is not valid UTF-8 passes through to_json unnoticed and becomes a failure in dump_compact.
 */
#include "chat_tools/result_payloads.hpp"

namespace ostrel::chat_tools {

namespace {

using ordered = nlohmann::ordered_json;

// Joins several lambdas into one visitor by inheriting their call operators, so std::visit picks
// the lambda by the alternative held. A variant that gains an alternative no lambda accepts stops
// compiling here instead of being skipped at run time.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

// Both branches name the JSON type because a string and a nullptr have no common type for the
// conditional.
ordered null_or(const std::optional<std::string>& value) { return value ? ordered(*value) : ordered(nullptr); }

// Tests presence, not content: an empty string that is present is still written as "".
void put_if(ordered& object, const char* key, const std::optional<std::string>& value)
{
    if (value)
        object[key] = *value;
}

// Shared by annotations and findings, so both show targets in the same form. Range 3 to 8 becomes
// {"type":"range","from":3,"to":8}; the offsets are copied without a check of their order.
ordered target_json(const AnnotateResultTarget& target)
{
    return std::visit(Overloaded{
                          [](const RangeTarget& range) {
                              ordered out;
                              out["type"] = "range";
                              out["from"] = range.from;
                              out["to"] = range.to;
                              return out;
                          },
                          [](const PatternTarget& pattern) {
                              // Starts as an array because a default JSON value is null: a pattern
                              // without matches is written as "matches":[].
                              ordered matches = ordered::array();
                              for (const auto& match : pattern.matches) {
                                  ordered item;
                                  item["from"] = match.from;
                                  item["to"] = match.to;
                                  matches.push_back(std::move(item));
                              }
                              ordered out;
                              out["type"] = "pattern";
                              out["pattern"] = pattern.pattern;
                              out["match_all"] = pattern.match_all;
                              out["matches"] = std::move(matches);
                              return out;
                          },
                      },
                      target);
}

// An empty list gives [], not null, for the same reason as the matches above.
ordered strings(const std::vector<std::string>& values)
{
    ordered out = ordered::array();
    for (const auto& value : values)
        out.push_back(value);
    return out;
}

std::string_view prompt_status_name(PromptStatus status)
{
    switch (status) {
    case PromptStatus::Pending: return "pending";
    case PromptStatus::Answered: return "answered";
    case PromptStatus::Cancelled: return "cancelled";
    }
    // Reached only by a value outside the enumerators, which a cast can produce; the switch has no
    // default, so a compiler can warn when a new enumerator is left out.
    return "pending";
}

// One body for both JSON types, sorted and ordered. The exception is turned into a failed Result
// here, so callers of write_compact need no handler for it.
template <class Json>
Result<std::string> dump_compact(const Json& value)
{
    try {
        return value.dump(-1, ' ', false, Json::error_handler_t::strict);
    } catch (const nlohmann::json::exception& error) {
        return fail("writing a tool result: ", error.what());
    }
}

} // namespace

// These names are written into plan results, so changing one changes the output format.
std::string_view plan_step_status_name(PlanStepStatus status)
{
    switch (status) {
    case PlanStepStatus::Pending: return "pending";
    case PlanStepStatus::InProgress: return "in_progress";
    case PlanStepStatus::Completed: return "completed";
    case PlanStepStatus::Skipped: return "skipped";
    }
    return "pending";
}

ordered to_json(const AnnotateResultData& data)
{
    ordered annotations = ordered::array();
    for (const auto& item : data.annotations) {
        ordered out;
        out["id"] = item.id;
        out["color"] = item.color;
        // The key stays even without a comment, unlike the markers' optional members, which
        // disappear.
        out["comment"] = null_or(item.comment);
        out["target"] = target_json(item.target);
        annotations.push_back(std::move(out));
    }
    ordered out;
    out["summary"] = data.summary;
    out["annotations"] = std::move(annotations);
    out["clear_existing"] = data.clear_existing;
    return out;
}

ordered to_json(const AssessResultData& data)
{
    ordered findings = ordered::array();
    for (const auto& finding : data.findings) {
        ordered out;
        out["description"] = finding.description;
        out["severity"] = finding.severity;
        out["suggestion"] = null_or(finding.suggestion);
        // Two levels of choice: no target gives null, and a target present is then written by its
        // own kind.
        out["target"] = finding.target ? target_json(*finding.target) : ordered(nullptr);
        findings.push_back(std::move(out));
    }
    ordered out;
    out["status"] = data.status;
    out["reason"] = data.reason;
    out["findings"] = std::move(findings);
    out["category"] = null_or(data.category);
    return out;
}

// Both counts are copied from the record, not derived from the markers, so whoever fills the
// record must keep them in step with the matched flags.
ordered to_json(const MarkersResultData& data)
{
    ordered markers = ordered::array();
    for (const auto& marker : data.markers) {
        ordered out;
        out["id"] = marker.id;
        out["text_match"] = marker.text_match;
        out["color"] = marker.color;
        put_if(out, "status", marker.status);
        out["comment"] = marker.comment;
        put_if(out, "category", marker.category);
        out["semantics"] = marker.semantics;
        out["matched"] = marker.matched;
        markers.push_back(std::move(out));
    }
    ordered out;
    out["markers"] = std::move(markers);
    put_if(out, "label", data.label);
    out["matched_count"] = data.matched_count;
    out["total_count"] = data.total_count;
    return out;
}

ordered to_json(const ClearMarkersResultData& data)
{
    ordered out;
    out["scope"] = data.scope;
    return out;
}

ordered to_json(const PlanResultData& data)
{
    ordered steps = ordered::array();
    for (const auto& step : data.steps) {
        ordered out;
        out["id"] = step.id;
        out["description"] = step.description;
        out["status"] = plan_step_status_name(step.status);
        put_if(out, "result", step.result);
        steps.push_back(std::move(out));
    }
    // An explicit object, since put_if may add nothing as the first step and a default value would
    // still be null at that point.
    ordered out = ordered::object();
    put_if(out, "title", data.title);
    out["steps"] = std::move(steps);
    // Written as it stands, without a check against the number of steps.
    out["current_step_index"] = data.current_step_index;
    out["created_at"] = data.created_at;
    put_if(out, "completed_at", data.completed_at);
    return out;
}

// The alternative held by each update shows only in its "action" value, so a reader must look at
// that key first to know which others to expect.
ordered to_json(const UpdatePlanInput& data)
{
    ordered updates = ordered::array();
    for (const auto& update : data.updates) {
        updates.push_back(std::visit(Overloaded{
                                         [](const UpdateStep& step) {
                                             ordered out;
                                             out["action"] = "update_step";
                                             out["step_id"] = step.step_id;
                                             // The status is free text here, not a PlanStepStatus,
                                             // so it is passed on without going through
                                             // plan_step_status_name.
                                             put_if(out, "status", step.status);
                                             put_if(out, "result", step.result);
                                             return out;
                                         },
                                         [](const AddStep& step) {
                                             ordered out;
                                             out["action"] = "add_step";
                                             // Without a preceding step the object is just
                                             // {"action":"add_step","description":...}.
                                             put_if(out, "after_step_id", step.after_step_id);
                                             out["description"] = step.description;
                                             return out;
                                         },
                                         [](const RemoveStep& step) {
                                             ordered out;
                                             out["action"] = "remove_step";
                                             out["step_id"] = step.step_id;
                                             return out;
                                         },
                                     },
                                     update));
    }
    ordered out = ordered::object();
    put_if(out, "plan_message_id", data.plan_message_id);
    out["updates"] = std::move(updates);
    return out;
}

ordered to_json(const ChoiceResultData& data)
{
    ordered prompts = ordered::array();
    for (const auto& prompt : data.prompts) {
        ordered out;
        out["id"] = prompt.id;
        out["question"] = prompt.question;
        out["type"] = prompt.type;
        // Absent options and an empty list differ in the output: the first leaves the key out, the
        // second writes "options":[].
        if (prompt.options) {
            ordered options = ordered::array();
            for (const auto& option : *prompt.options) {
                ordered item;
                item["value"] = option.value;
                item["label"] = option.label;
                put_if(item, "description", option.description);
                options.push_back(std::move(item));
            }
            out["options"] = std::move(options);
        }
        put_if(out, "default", prompt.default_value);
        out["required"] = prompt.required;
        put_if(out, "answer", prompt.answer);
        prompts.push_back(std::move(out));
    }
    ordered out = ordered::object();
    put_if(out, "context", data.context);
    out["prompts"] = std::move(prompts);
    // Always present, even while the prompts have no answers; the answers themselves appear only
    // once set.
    out["status"] = prompt_status_name(data.status);
    put_if(out, "answered_at", data.answered_at);
    return out;
}

// The sorted JSON type orders the keys itself, so "editCount" comes out before "summary" although
// it is listed second here.
nlohmann::json to_json(const EditReviewPayload& payload)
{
    return nlohmann::json{{"summary", payload.summary}, {"editCount", payload.edit_count}};
}

// Written as ostrel_id, output_type, raw, whatever the order of this list. Switching to
// ordered_json would change the text.
nlohmann::json to_json(const OstrelResultPayload& payload)
{
    return nlohmann::json{{"raw", payload.raw}, {"output_type", payload.output_type}, {"ostrel_id", payload.ostrel_id}};
}

// "type" is written first for each kind, and the anchor text has a different key in each: "find"
// for replace and delete, "after" for insert, "before" for insert_before; append has none.
ordered to_json(const DocumentMutation& mutation)
{
    return std::visit(Overloaded{
                          [](const ReplaceMutation& change) {
                              ordered out;
                              out["type"] = "replace";
                              out["find"] = change.find;
                              out["replace"] = change.replace;
                              return out;
                          },
                          [](const InsertMutation& change) {
                              ordered out;
                              out["type"] = "insert";
                              out["after"] = change.after;
                              out["content"] = change.content;
                              return out;
                          },
                          [](const InsertBeforeMutation& change) {
                              ordered out;
                              out["type"] = "insert_before";
                              out["before"] = change.before;
                              out["content"] = change.content;
                              return out;
                          },
                          [](const DeleteMutation& change) {
                              ordered out;
                              out["type"] = "delete";
                              out["find"] = change.find;
                              return out;
                          },
                          [](const AppendMutation& change) {
                              ordered out;
                              out["type"] = "append";
                              out["content"] = change.content;
                              return out;
                          },
                      },
                      mutation);
}

ordered to_json(const ToolCallRecord& record)
{
    ordered out;
    out["tool_name"] = record.tool_name;
    // A nested JSON value that keeps the key order of the recorded input.
    out["input"] = record.input;
    // A string, so any JSON inside the output appears escaped within quotes rather than as nested
    // members.
    out["output"] = record.output;
    out["is_error"] = record.is_error;
    return out;
}

ordered to_json(const MemoryChanges& changes)
{
    ordered out;
    out["added_rules"] = strings(changes.added_rules);
    out["rules_before"] = strings(changes.rules_before);
    return out;
}

// Two overloads let result_text call write_compact on whichever JSON type the record's to_json
// returns.
Result<std::string> write_compact(const nlohmann::ordered_json& value) { return dump_compact(value); }
Result<std::string> write_compact(const nlohmann::json& value) { return dump_compact(value); }

} // namespace ostrel::chat_tools

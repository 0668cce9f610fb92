#include "ostrels/batch/typed_merge.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_set>
#include <utility>

#include "ostrels/batch/json_answer.hpp"
#include "util/white_space.hpp"

namespace ostrel::batch {
namespace {

struct UsableSection {
    const SectionResult* result = nullptr;
    nlohmann::json value;
};

std::string section_label(const SectionResult& result)
{
    if (!result.heading_path.empty())
        return result.heading_path.back();
    return "Section " + std::to_string(std::uint64_t{result.index} + 1);
}

const nlohmann::json* member(const nlohmann::json& value, const char* name)
{
    if (!value.is_object())
        return nullptr;
    auto found = value.find(name);
    return found == value.end() ? nullptr : &*found;
}

const std::string* string_member(const nlohmann::json& value, const char* name)
{
    const nlohmann::json* found = member(value, name);
    return found && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
}

const nlohmann::json* array_member(const nlohmann::json& value, const char* name)
{
    const nlohmann::json* found = member(value, name);
    return found && found->is_array() ? found : nullptr;
}

// The items of an answer: the answer itself when it is an array, else its "items" array, else
// (annotations) its "annotations" array.
const nlohmann::json* item_list(const nlohmann::json& value, bool annotations)
{
    if (value.is_array())
        return &value;
    if (const auto* items = array_member(value, "items"))
        return items;
    if (annotations)
        return array_member(value, "annotations");
    return nullptr;
}

// red 2, yellow 1, anything else 0; ASCII letters lowered, nothing trimmed.
int status_rank(const nlohmann::json* status)
{
    if (!status || !status->is_string())
        return 0;
    std::string lowered = status->get<std::string>();
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (lowered == "red")
        return 2;
    if (lowered == "yellow")
        return 1;
    return 0;
}

const char* status_name(int rank) { return rank == 2 ? "red" : rank == 1 ? "yellow" : "green"; }

nlohmann::json merge_traffic_light(const std::vector<UsableSection>& usable)
{
    int worst = 0;
    std::string summary;
    nlohmann::json assessments = nlohmann::json::array();
    std::map<std::pair<std::string, std::string>, std::size_t> positions;
    for (const auto& section : usable) {
        if (const auto* overall = member(section.value, "overall_status"); overall && overall->is_string())
            worst = std::max(worst, status_rank(overall));
        if (const auto* text = string_member(section.value, "summary")) {
            std::string_view trimmed = trim_white_space(*text);
            if (!trimmed.empty()) {
                if (!summary.empty())
                    summary += '\n';
                summary += "\u00ab" + section_label(*section.result) + "\u00bb: ";
                summary += trimmed;
            }
        }
        const auto* elements = array_member(section.value, "assessments");
        if (!elements)
            continue;
        for (const auto& element : *elements) {
            const nlohmann::json* target = member(element, "target");
            const std::string* type = target ? string_member(*target, "type") : nullptr;
            const std::string* text = target ? string_member(*target, "text") : nullptr;
            std::pair<std::string, std::string> key{type ? *type : "pattern", text ? *text : ""};
            auto [found, inserted] = positions.try_emplace(std::move(key), assessments.size());
            if (inserted) {
                assessments.push_back(element);
            } else if (status_rank(member(element, "status")) >
                       status_rank(member(assessments[found->second], "status"))) {
                assessments[found->second] = element;
            }
        }
    }
    return {{"assessments", std::move(assessments)}, {"overall_status", status_name(worst)}, {"summary", summary}};
}

// The key of an annotation: its target's "text", else its target's "pattern", when a string.
std::optional<std::string> annotation_key(const nlohmann::json& element)
{
    const nlohmann::json* target = member(element, "target");
    if (!target)
        return std::nullopt;
    const nlohmann::json* keyed = member(*target, "text");
    if (!keyed)
        keyed = member(*target, "pattern");
    if (!keyed || !keyed->is_string())
        return std::nullopt;
    return keyed->get<std::string>();
}

nlohmann::json merge_annotations(const std::vector<UsableSection>& usable)
{
    nlohmann::json merged = nlohmann::json::array();
    std::unordered_set<std::string> seen;
    for (const auto& section : usable) {
        const auto* items = item_list(section.value, true);
        if (!items)
            continue;
        for (std::size_t item_idx = 0; item_idx < items->size(); ++item_idx) {
            const nlohmann::json& element = (*items)[item_idx];
            if (auto key = annotation_key(element); key && !seen.insert(std::move(*key)).second)
                continue;
            nlohmann::json kept = element;
            if (kept.is_object())
                kept["id"] = "a" + std::to_string(section.result->index) + "_" + std::to_string(item_idx);
            merged.push_back(std::move(kept));
        }
    }
    return merged;
}

nlohmann::json merge_json_items(const std::vector<UsableSection>& usable)
{
    nlohmann::json merged = nlohmann::json::array();
    std::unordered_set<std::string> seen;
    for (const auto& section : usable) {
        const auto* items = item_list(section.value, false);
        if (!items)
            continue;
        for (const auto& element : *items)
            if (seen.insert(compact_sorted_json(element)).second)
                merged.push_back(element);
    }
    return merged;
}

nlohmann::json merge_list(const std::vector<UsableSection>& usable)
{
    nlohmann::json merged = nlohmann::json::array();
    std::unordered_set<std::string> seen;
    for (const auto& section : usable) {
        const auto* items = item_list(section.value, false);
        if (!items)
            continue;
        for (const auto& element : *items) {
            std::string text = element.is_string() ? element.get<std::string>() : compact_sorted_json(element);
            if (seen.insert(text).second)
                merged.push_back(std::move(text));
        }
    }
    return merged;
}

} // namespace

Result<JoinedSections> join_section_texts(const std::vector<SectionResult>& results)
{
    JoinedSections joined;
    bool any = false;
    for (const auto& result : results) {
        if (!result.outcome.ok()) {
            joined.failed_sections.push_back(result.index);
            continue;
        }
        if (any)
            joined.text += "\n\n";
        any = true;
        joined.text += "[Section " + std::to_string(std::uint64_t{result.index} + 1) + "/" +
                       std::to_string(result.total) + ": " + section_label(result) + "]\n";
        joined.text += trim_white_space(result.outcome.text);
    }
    if (!any)
        return fail(kNothingToMerge);
    std::sort(joined.failed_sections.begin(), joined.failed_sections.end());
    return joined;
}

Result<MergeOutcome> merge_typed_results(OutputType type, const std::vector<SectionResult>& results)
{
    MergeOutcome outcome;
    std::vector<UsableSection> usable;
    for (const auto& result : results) {
        if (result.outcome.ok()) {
            if (auto value = parse_json_answer(result.outcome.text)) {
                usable.push_back({&result, std::move(*value)});
                continue;
            }
        }
        outcome.failed_sections.push_back(result.index);
    }
    if (usable.empty())
        return fail(kNothingToMerge);

    nlohmann::json merged;
    switch (type) {
    case OutputType::TrafficLight: merged = merge_traffic_light(usable); break;
    case OutputType::Annotations: merged = merge_annotations(usable); break;
    case OutputType::Json: merged = merge_json_items(usable); break;
    case OutputType::List: merged = merge_list(usable); break;
    case OutputType::Text: return fail("Text output must be merged by the LLM reduce path, not deterministically.");
    case OutputType::PlaybookVerdicts:
        return fail("Playbook verdicts are merged with their run plan (reduce_playbook), not by type.");
    }
    std::sort(outcome.failed_sections.begin(), outcome.failed_sections.end());
    outcome.content = compact_sorted_json(merged);
    return outcome;
}

} // namespace ostrel::batch

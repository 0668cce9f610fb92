#include "ostrels/batch/typed_merge.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <optional>
#include <unordered_set>
#include <utility>

#include "ostrels/batch/json_answer.hpp"
#include "util/white_space.hpp"

namespace ostrel::batch {
namespace {

struct PairHash {
    std::size_t operator()(const std::pair<std::string, std::string>& key) const
    {
        const std::size_t first = std::hash<std::string>{}(key.first);
        return first ^ (std::hash<std::string>{}(key.second) + 0x9e3779b97f4a7c15ULL + (first << 6) + (first >> 2));
    }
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

// Each merge takes the usable answers one at a time, in document order, and keeps only what its
// result needs: the answer itself is dropped as soon as its items are merged. The item merges
// write each kept item out as compact JSON at once, so that the merge's memory, and with it its
// cost per section, does not grow with the sections before.

// The items of an array written one by one: "[" item "," item ... "]", as the array's own dump.
class ArrayWriter {
public:
    void add(std::string_view compact_item)
    {
        m_text += m_text.empty() ? '[' : ',';
        m_text += compact_item;
    }
    std::string finish() { return m_text.empty() ? std::string("[]") : std::move(m_text) + "]"; }

private:
    std::string m_text;
};

class TrafficLightMerge {
public:
    void add(const SectionResult& result, const nlohmann::json& value)
    {
        if (const auto* overall = member(value, "overall_status"); overall && overall->is_string())
            m_worst = std::max(m_worst, status_rank(overall));
        if (const auto* text = string_member(value, "summary")) {
            std::string_view trimmed = trim_white_space(*text);
            if (!trimmed.empty()) {
                if (!m_summary.empty())
                    m_summary += '\n';
                m_summary += "\u00ab" + section_label(result) + "\u00bb: ";
                m_summary += trimmed;
            }
        }
        const auto* elements = array_member(value, "assessments");
        if (!elements)
            return;
        for (const auto& element : *elements) {
            const nlohmann::json* target = member(element, "target");
            const std::string* type = target ? string_member(*target, "type") : nullptr;
            const std::string* text = target ? string_member(*target, "text") : nullptr;
            std::pair<std::string, std::string> key{type ? *type : "pattern", text ? *text : ""};
            auto [found, inserted] = m_positions.try_emplace(std::move(key), m_assessments.size());
            if (inserted) {
                m_assessments.push_back(element);
            } else if (status_rank(member(element, "status")) >
                       status_rank(member(m_assessments[found->second], "status"))) {
                m_assessments[found->second] = element;
            }
        }
    }

    std::string finish()
    {
        return compact_sorted_json(nlohmann::json{{"assessments", std::move(m_assessments)},
                                                  {"overall_status", status_name(m_worst)},
                                                  {"summary", m_summary}});
    }

private:
    int m_worst = 0;
    std::string m_summary;
    nlohmann::json m_assessments = nlohmann::json::array();
    std::unordered_map<std::pair<std::string, std::string>, std::size_t, PairHash> m_positions;
};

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

class AnnotationsMerge {
public:
    void add(const SectionResult& result, nlohmann::json& value)
    {
        // The answer is this merge's own: its items take their ids in place.
        auto* items = const_cast<nlohmann::json*>(item_list(std::as_const(value), true));
        if (!items)
            return;
        for (std::size_t item_idx = 0; item_idx < items->size(); ++item_idx) {
            nlohmann::json& element = (*items)[item_idx];
            if (auto key = annotation_key(element); key && !m_seen.insert(std::move(*key)).second)
                continue;
            if (element.is_object())
                element["id"] = "a" + std::to_string(result.index) + "_" + std::to_string(item_idx);
            m_items.add(compact_sorted_json(element));
        }
    }
    std::string finish() { return m_items.finish(); }

private:
    std::unordered_set<std::string> m_seen;
    ArrayWriter m_items;
};

class JsonItemsMerge {
public:
    void add(const SectionResult&, const nlohmann::json& value)
    {
        const auto* items = item_list(value, false);
        if (!items)
            return;
        for (const auto& element : *items)
            if (auto [kept, inserted] = m_seen.insert(compact_sorted_json(element)); inserted)
                m_items.add(*kept);
    }
    std::string finish() { return m_items.finish(); }

private:
    std::unordered_set<std::string> m_seen;
    ArrayWriter m_items;
};

class ListMerge {
public:
    void add(const SectionResult&, const nlohmann::json& value)
    {
        const auto* items = item_list(value, false);
        if (!items)
            return;
        for (const auto& element : *items) {
            std::string text = element.is_string() ? element.get<std::string>() : compact_sorted_json(element);
            if (auto [kept, inserted] = m_seen.insert(std::move(text)); inserted)
                m_items.add(compact_sorted_json(nlohmann::json(*kept)));
        }
    }
    std::string finish() { return m_items.finish(); }

private:
    std::unordered_set<std::string> m_seen;
    ArrayWriter m_items;
};

// Answers of types merged elsewhere: only whether any section is usable counts.
struct NoMerge {
    void add(const SectionResult&, const nlohmann::json&) {}
    std::string finish() { return {}; }
};

// Feeds every usable answer to `merge` and lists the other sections as failed; false when no
// section was usable.
template <class Merge>
bool merge_usable(const std::vector<SectionResult>& results, Merge& merge, MergeOutcome& outcome)
{
    bool any = false;
    for (const auto& result : results) {
        if (result.outcome.ok()) {
            if (auto value = parse_json_answer(result.outcome.text)) {
                merge.add(result, *value);
                any = true;
                continue;
            }
        }
        outcome.failed_sections.push_back(result.index);
    }
    return any;
}

template <class Merge>
Result<MergeOutcome> run_merge(const std::vector<SectionResult>& results)
{
    MergeOutcome outcome;
    Merge merge;
    if (!merge_usable(results, merge, outcome))
        return fail(kNothingToMerge);
    std::sort(outcome.failed_sections.begin(), outcome.failed_sections.end());
    outcome.content = merge.finish();
    return outcome;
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
    switch (type) {
    case OutputType::TrafficLight: return run_merge<TrafficLightMerge>(results);
    case OutputType::Annotations: return run_merge<AnnotationsMerge>(results);
    case OutputType::Json: return run_merge<JsonItemsMerge>(results);
    case OutputType::List: return run_merge<ListMerge>(results);
    case OutputType::Text:
        if (auto usable = run_merge<NoMerge>(results); !usable)
            return usable;
        return fail("Text output must be merged by the LLM reduce path, not deterministically.");
    case OutputType::PlaybookVerdicts:
        if (auto usable = run_merge<NoMerge>(results); !usable)
            return usable;
        return fail("Playbook verdicts are merged with their run plan (reduce_playbook), not by type.");
    }
    return fail(kNothingToMerge);
}

} // namespace ostrel::batch

/*
 * Turns the raw text of a map call into findings and a status, then measures that status against
 * the positions the call was asked about. classify_call_answer tries a whole parse first and
 * salvages single objects only when that fails, so Partial at that stage means broken JSON.
 * check_group_coverage can later lower Complete to Partial for well-formed answers that leave
 * positions out. Both the coverage check and the reduce step rely on answered_position for what
 * counts as an answer.
 */
#include "ostrels/batch/playbook_findings.hpp"

#include <array>

#include "ostrels/batch/json_answer.hpp"
#include "util/white_space.hpp"

namespace ostrel::batch {
namespace {

// Apart from "not_in_section", each name here needs a rank in evidence_verdict of the reduce step;
// one without a rank would count as answered there, yet its finding would be dropped.
constexpr std::array<std::string_view, 7> kKnownVerdicts = {
    "meets_preferred", "aligned", "meets_acceptable", "fallback", "meets_neither", "deviation", "not_in_section"};

// The type is tested before the read because get<std::string> throws on other types; a verdict of
// 3 or null reads as empty text.
std::string string_or_empty(const nlohmann::json& object, const char* name)
{
    auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

PlaybookFinding finding_of(const nlohmann::json& object)
{
    return {string_or_empty(object, "position"), string_or_empty(object, "verdict"), string_or_empty(object, "quote"),
            string_or_empty(object, "reason")};
}

// A parse failure is an ordinary result here, so the salvage can pass over one broken object and
// go on to the next.
std::optional<nlohmann::json> parse_value(std::string_view text)
{
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// The findings objects of a "findings" array that may be cut off or broken further on: each
// complete {...} at the array's top level that parses, until the array's "]" or the end.
std::vector<PlaybookFinding> salvage_findings(std::string_view answer)
{
    std::vector<PlaybookFinding> findings;
    const std::size_t key = answer.find("\"findings\"");
    if (key == std::string_view::npos)
        return findings;
    // The 10 is the length of the key with its two quotation marks, so the search starts just
    // behind it.
    const std::size_t open = answer.find('[', key + 10);
    if (open == std::string_view::npos)
        return findings;
    // Counts open braces only; object_start has meaning only while depth is above 0.
    std::size_t depth = 0;
    std::size_t object_start = 0;
    bool in_string = false;
    for (std::size_t pos = open + 1; pos < answer.size(); ++pos) {
        const char c = answer[pos];
        if (in_string) {
            // An escaped character is skipped whole, so \" does not end the string. Braces and
            // brackets inside strings never reach the depth count.
            if (c == '\\')
                ++pos;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '{') {
            if (depth == 0)
                object_start = pos;
            ++depth;
        } else if (c == '}') {
            // A stray closing brace is ignored; the unsigned depth would otherwise wrap below 0.
            if (depth == 0)
                continue;
            if (--depth == 0) {
                // Both ends are included: an object from byte 12 through byte 40 is 29 bytes long.
                auto value = parse_value(answer.substr(object_start, pos - object_start + 1));
                if (value && value->is_object())
                    findings.push_back(finding_of(*value));
            }
        } else if (c == ']' && depth == 0) {
            // Only a bracket outside all objects closes the findings array; one at a greater depth
            // belongs to a list inside a finding.
            break;
        }
    }
    // An object cut off before its closing brace never brings depth back to 0 and is left out:
    // [{"position":"a"},{"posi gives one finding.
    return findings;
}

} // namespace

std::optional<std::vector<PlaybookFinding>> parse_findings(std::string_view answer)
{
    std::optional<nlohmann::json> value;
    if (auto parsed = parse_json_answer(answer)) {
        value = std::move(*parsed);
    } else {
        // Reached only when the answer as a whole does not parse. Valid JSON of another kind, such
        // as a bare array, skips this search and is refused below.
        const std::size_t first = answer.find('{');
        const std::size_t last = answer.rfind('}');
        if (first != std::string_view::npos && last != std::string_view::npos && first < last)
            value = parse_value(answer.substr(first, last - first + 1));
    }
    if (!value || !value->is_object())
        return std::nullopt;
    auto array = value->find("findings");
    if (array == value->end() || !array->is_array())
        return std::nullopt;
    std::vector<PlaybookFinding> findings;
    for (const auto& element : *array)
        if (element.is_object())
            findings.push_back(finding_of(element));
    return findings;
}

ClassifiedAnswer classify_call_answer(const SectionOutcome& outcome)
{
    if (!outcome.ok())
        return {};
    // An empty findings array also counts as Complete here; check_group_coverage turns it into
    // Partial when the group has positions.
    if (auto findings = parse_findings(outcome.text))
        return {FindingsStatus::Complete, std::move(*findings)};
    auto salvaged = salvage_findings(outcome.text);
    if (salvaged.empty())
        return {};
    return {FindingsStatus::Partial, std::move(salvaged)};
}

std::optional<std::uint64_t> answered_position(const playbook::RunPlan& plan, const PlaybookFinding& finding)
{
    bool known = false;
    for (auto verdict : kKnownVerdicts)
        known = known || finding.verdict == verdict;
    if (!known)
        return std::nullopt;
    if (finding.verdict != "not_in_section" && trim_white_space(finding.quote).empty())
        return std::nullopt;
    // The first match wins, so if two positions shared a short id, the later one could never be
    // answered.
    for (std::uint64_t position_idx = 0; position_idx < plan.positions.size(); ++position_idx)
        if (plan.positions[position_idx].short_id == finding.position)
            return position_idx;
    return std::nullopt;
}

FindingsStatus check_group_coverage(const playbook::RunPlan& plan, const playbook::PositionGroup& group,
                                    FindingsStatus status, const std::vector<PlaybookFinding>& findings)
{
    if (status != FindingsStatus::Complete)
        return status;
    // Indexed by plan position, not by place in the group. A finding for a position outside the
    // group sets a flag that the loop below never reads.
    std::vector<bool> answered(plan.positions.size(), false);
    for (const auto& finding : findings)
        if (auto position_idx = answered_position(plan, finding))
            answered[*position_idx] = true;
    // A group index beyond the plan counts as unanswered and gives Partial; an empty group stays
    // Complete.
    for (std::uint64_t position_idx : group)
        if (position_idx >= answered.size() || !answered[position_idx])
            return FindingsStatus::Partial;
    return FindingsStatus::Complete;
}

nlohmann::json serialize_findings(const std::vector<PlaybookFinding>& findings)
{
    // Started as an array explicitly, so that no findings are written as [] and not as null.
    nlohmann::json array = nlohmann::json::array();
    for (const auto& finding : findings)
        array.push_back({{"position", finding.position},
                         {"quote", finding.quote},
                         {"reason", finding.reason},
                         {"verdict", finding.verdict}});
    return array;
}

} // namespace ostrel::batch

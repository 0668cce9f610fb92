/*
 * Turns a loaded playbook into the data of one run. build_run_plan summarizes the playbook,
 * numbers its positions, splits them into groups and renders a head text for each group. The
 * summary's positions and the planned positions are filled from the same parsed list in the same
 * order, so one index from a group addresses both vectors. Heads come after the groups because
 * they read the summary, the short ids and the group's indices.
 */
#include "playbook/run_plan.hpp"

#include <algorithm>

namespace ostrel::playbook {

namespace {

// Pads to two digits only: 1 gives "p01", 10 gives "p10" and 100 gives "p100", so sorting ids as
// text stops matching the position order at 100.
std::string short_id(std::uint64_t ordinal)
{
    return (ordinal < 10 ? "p0" : "p") + std::to_string(ordinal);
}

} // namespace

PlaybookSummary summarize_playbook(const ParsedPlaybook& parsed)
{
    PlaybookSummary summary;
    summary.name = parsed.name;
    summary.header = parsed.header;
    for (const Position& position : parsed.positions)
        summary.positions.push_back(
            {position.id, position.title, position.preferred, position.acceptable, position.unacceptable});
    return summary;
}

std::vector<PositionGroup> group_positions(std::uint64_t count, bool single_group)
{
    std::vector<PositionGroup> groups;
    // Without this return a count of 0 would pass the `<=` test below and yield one empty group,
    // hence a head without positions.
    if (count == 0)
        return groups;
    // The division rounds up: 41 positions give (41 + 19) / 20 = 3 groups. Then base is 13 and
    // larger is 2, so the sizes are 14, 14 and 13.
    const std::uint64_t group_count =
        single_group || count <= kMaxGroupPositions ? 1 : (count + kMaxGroupPositions - 1) / kMaxGroupPositions;
    const std::uint64_t base = count / group_count;
    const std::uint64_t larger = count % group_count;
    std::uint64_t next = 0;
    for (std::uint64_t group = 0; group < group_count; ++group) {
        PositionGroup members;
        // `next` runs on across groups, so each index lands in exactly one group: 0-13, 14-27 and
        // 28-40 for 41 positions.
        for (std::uint64_t taken = 0; taken < base + (group < larger ? 1 : 0); ++taken)
            members.push_back(next++);
        groups.push_back(std::move(members));
    }
    return groups;
}

std::string render_playbook_head(const PlaybookSummary& summary, const std::vector<PlannedPosition>& positions,
                                 const PositionGroup& group)
{
    std::vector<std::string> lines;
    lines.push_back("Playbook: " + summary.name);
    if (summary.header.agreement_type)
        lines.push_back("Agreement type: " + *summary.header.agreement_type);
    if (summary.header.our_side)
        lines.push_back("Our side: " + *summary.header.our_side);
    if (summary.header.governing_law)
        lines.push_back("Governing law: " + *summary.header.governing_law);
    for (std::uint64_t index : group) {
        // at() throws on an index outside the vector; `summary` and `positions` must therefore
        // both cover the group's indices.
        const PositionSummary& position = summary.positions.at(index);
        lines.emplace_back();
        lines.push_back(positions.at(index).short_id + ": " + position.title);
        lines.push_back("  Preferred: " + position.preferred);
        if (!position.acceptable.empty()) {
            lines.push_back("  Acceptable:");
            for (const std::string& alternative : position.acceptable)
                lines.push_back("    - " + alternative);
        }
        if (position.unacceptable)
            lines.push_back("  Unacceptable: " + *position.unacceptable);
    }
    std::string head;
    // The newline goes before each line but the first, so the head has no trailing newline and the
    // empty line added per position shows as a blank line.
    for (std::size_t line = 0; line < lines.size(); ++line)
        head += (line ? "\n" : "") + lines[line];
    return head;
}

RunPlan build_run_plan(const LoadedPlaybook& loaded, providers::ProviderType provider)
{
    RunPlan plan;
    plan.summary = summarize_playbook(loaded.parsed);
    std::uint64_t ordinal = 1;
    for (const Position& position : loaded.parsed.positions)
        plan.positions.push_back(
            {short_id(ordinal++), position.id, position.acceptable.size(), position.required, position.priority});
    // Takes its count from plan.positions, so the loop above has to run first.
    plan.groups = group_positions(plan.positions.size(), provider == providers::ProviderType::Cloud);
    for (const PositionGroup& group : plan.groups)
        plan.heads.push_back(render_playbook_head(plan.summary, plan.positions, group));
    plan.name = loaded.parsed.name;
    plan.file_name = loaded.file_name;
    plan.path = loaded.path;
    plan.hash = loaded.hash;
    plan.agreement_type = loaded.parsed.header.agreement_type;
    plan.our_side = loaded.parsed.header.our_side;
    plan.governing_law = loaded.parsed.header.governing_law;
    return plan;
}

std::uint64_t max_group_size(const RunPlan& plan)
{
    std::uint64_t largest = 0;
    for (const PositionGroup& group : plan.groups)
        largest = std::max<std::uint64_t>(largest, group.size());
    return largest;
}

std::vector<std::string> group_position_ids(const PositionGroup& group, const RunPlan& plan)
{
    std::vector<std::string> ids;
    for (std::uint64_t index : group)
        ids.push_back(plan.positions.at(index).short_id);
    return ids;
}

} // namespace ostrel::playbook

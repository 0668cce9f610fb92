#pragma once

// The playbook side of one Playbook Check run, fixed before any section is planned: the positions
// in order with the short ids the model sees them under (p01, p02, ... p100), the groups of
// positions (one map call per section and group), and one head text per group that introduces
// the playbook and that group's positions in its prompts. Plain data, built once per run.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "playbook/loaded_playbook.hpp"
#include "playbook/playbook_json.hpp"
#include "providers/llm_provider.hpp"

namespace ostrel::playbook {

inline constexpr std::size_t kMaxGroupPositions = 20;

struct PlannedPosition {
    std::string short_id;
    std::string id;
    std::uint64_t acceptable_count = 0;
    bool required = false;
    Priority priority = Priority::Medium;
};

using PositionGroup = std::vector<std::uint64_t>; // indices into RunPlan::positions

struct RunPlan {
    std::string name;
    std::string file_name;
    std::string path;
    std::string hash;
    PlaybookSummary summary;
    std::vector<PlannedPosition> positions;
    std::vector<PositionGroup> groups;
    std::vector<std::string> heads; // one per group
    std::optional<std::string> agreement_type;
    std::optional<std::string> our_side;
    std::optional<std::string> governing_law;
};

// A cloud run keeps every position in one group; the local engine gets groups of at most 20.
RunPlan build_run_plan(const LoadedPlaybook& loaded, providers::ProviderType provider);

// Consecutive, balanced groups: ceil(count / 20) of them, sizes differing by at most one, the
// larger first; one group when `single_group` or count <= 20; none for no positions.
std::vector<PositionGroup> group_positions(std::uint64_t count, bool single_group);

std::string render_playbook_head(const PlaybookSummary& summary, const std::vector<PlannedPosition>& positions,
                                 const PositionGroup& group);

std::uint64_t max_group_size(const RunPlan& plan);

std::vector<std::string> group_position_ids(const PositionGroup& group, const RunPlan& plan);

PlaybookSummary summarize_playbook(const ParsedPlaybook& parsed);

} // namespace ostrel::playbook

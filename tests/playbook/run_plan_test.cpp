// The run plan of a Playbook Check: short ids, groups by provider, and the heads byte for byte.

#include <string>

#include <gtest/gtest.h>

#include "playbook/parser.hpp"
#include "playbook/run_plan.hpp"

namespace ostrel::playbook {
namespace {

// Checks how a playbook is split into groups and rendered into one head per group. Playbook text
// is parsed and passed to build_run_plan, whose short ids, groups and heads are then compared with
// literal values. Grouping is also tested by itself, since it needs only a count and a flag. The
// playbooks built here repeat one title, which forces the ids derived from it to be told apart by
// a suffix.
LoadedPlaybook loaded_with(std::size_t positions)
{
    std::string text = "# Playbook: P\n";
    for (std::size_t position = 1; position <= positions; ++position)
        text += "## Same title\n- Preferred: x\n";
    LoadedPlaybook loaded;
    loaded.parsed = parse_playbook(text);
    return loaded;
}

std::vector<std::size_t> group_sizes(const std::vector<PositionGroup>& groups)
{
    std::vector<std::size_t> sizes;
    for (const PositionGroup& group : groups)
        sizes.push_back(group.size());
    return sizes;
}

TEST(RunPlan, GroupsAreBalancedConsecutiveAndLargerFirst)
{
    // The number of groups is the count divided by 20, rounded up, and the remainder goes one each
    // to the first groups. For 41 that is 3 groups of 13 with 2 left over, so 14, 14, 13; for 61
    // it is 4 groups of 15 with 1 left over.
    const std::pair<std::uint64_t, std::vector<std::size_t>> cases[] = {
        {0, {}},           {1, {1}},          {20, {20}},         {21, {11, 10}},
        {39, {20, 19}},    {40, {20, 20}},    {41, {14, 14, 13}}, {59, {20, 20, 19}},
        {61, {16, 15, 15, 15}}, {101, {17, 17, 17, 17, 17, 16}},
    };
    for (const auto& [count, sizes] : cases) {
        const auto groups = group_positions(count, false);
        EXPECT_EQ(group_sizes(groups), sizes) << count;
        // Runs on across the groups, so a gap, a repeat or a wrong order shows up; the check after
        // the loops catches positions missing at the end.
        std::uint64_t next = 0;
        for (const PositionGroup& group : groups)
            for (std::uint64_t index : group)
                EXPECT_EQ(index, next++) << count;
        EXPECT_EQ(next, count);
    }
    // With the flag set the limit of 20 does not apply and everything stays in one group.
    EXPECT_EQ(group_sizes(group_positions(101, true)), std::vector<std::size_t>{101});
}

TEST(RunPlan, ShortIdsHeadsAndTheProviderRule)
{
    // 21 positions split into 11 and 10, so the second group starts at index 11, which is p12.
    const RunPlan local = build_run_plan(loaded_with(21), providers::ProviderType::Local);
    ASSERT_EQ(local.positions.size(), 21u);
    // Short ids count from 1 and are padded to two digits: index 8 gives p09, and index 99 grows
    // to p100.
    EXPECT_EQ(local.positions[8].short_id, "p09");
    EXPECT_EQ(local.positions[20].short_id, "p21");
    EXPECT_EQ(local.positions[1].id, "same-title-1");
    ASSERT_EQ(local.heads.size(), 2u);
    EXPECT_EQ(group_position_ids(local.groups[1], local).front(), "p12");
    // p11 is the last position of the first group and must not leak into the second head.
    EXPECT_EQ(local.heads[1].find("p11"), std::string::npos);
    EXPECT_NE(local.heads[1].find("p21: Same title"), std::string::npos);
    EXPECT_EQ(max_group_size(local), 11u);

    const RunPlan cloud = build_run_plan(loaded_with(40), providers::ProviderType::Cloud);
    EXPECT_EQ(cloud.groups.size(), 1u);
    EXPECT_EQ(max_group_size(cloud), 40u);
    EXPECT_EQ(build_run_plan(loaded_with(40), providers::ProviderType::Local).groups.size(), 2u);

    // No positions means no groups and no heads, not one empty group, and the largest size is then
    // 0.
    const RunPlan empty = build_run_plan(loaded_with(0), providers::ProviderType::Local);
    EXPECT_TRUE(empty.groups.empty());
    EXPECT_TRUE(empty.heads.empty());
    EXPECT_EQ(max_group_size(empty), 0u);

    EXPECT_EQ(build_run_plan(loaded_with(100), providers::ProviderType::Cloud).positions[99].short_id, "p100");
}

TEST(RunPlan, TheWorkedExampleHead)
{
    LoadedPlaybook loaded;
    // The second position has a preferred list whose only item is blank; it must still be parsed
    // as a position.
    loaded.parsed = parse_playbook("# Playbook: Services\n- Agreement type: MSA\n## Liability cap\n"
                                   "- Preferred: capped at the fees of 12 months\n"
                                   "- Acceptable: capped at 50% of those fees\n- Unacceptable: no cap\n"
                                   "## Term\n- Preferred:\n  -  \n");
    loaded.path = "/w/services.playbook.md";
    loaded.file_name = "services.playbook.md";
    loaded.hash = "sha256:" + std::string(64, 'c');
    const RunPlan plan = build_run_plan(loaded, providers::ProviderType::Local);
    EXPECT_EQ(render_playbook_head(plan.summary, plan.positions, {0}),
              "Playbook: Services\nAgreement type: MSA\n\np01: Liability cap\n"
              "  Preferred: capped at the fees of 12 months\n  Acceptable:\n    - capped at 50% of those fees\n"
              "  Unacceptable: no cap");
    // A position keeps its number from the whole playbook, so p02 stands alone here without
    // becoming p01. The blank preferred text leaves its label with a trailing space.
    EXPECT_EQ(render_playbook_head(plan.summary, plan.positions, {1}), "Playbook: Services\nAgreement type: MSA\n\np02: Term\n  Preferred: ");
    EXPECT_EQ(plan.file_name, "services.playbook.md");
    EXPECT_EQ(plan.agreement_type, "MSA");
    EXPECT_FALSE(plan.our_side);

    PlaybookSummary bare = plan.summary;
    // Without an agreement type its line vanishes, while the blank line before the positions
    // stays.
    bare.header = {};
    EXPECT_TRUE(render_playbook_head(bare, plan.positions, {1}).starts_with("Playbook: Services\n\np02: Term"));
}

} // namespace
} // namespace ostrel::playbook

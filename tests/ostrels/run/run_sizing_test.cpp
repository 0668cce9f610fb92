// The sizing of a run as tables: plan_batch over sizes, providers, ratios, windows and step
// counts up to the 64-bit edge, and the section target of a Playbook Check run.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "ostrels/run/run_sizing.hpp"

namespace {

using namespace ostrel;
using providers::ProviderType;

// The ceiling of the token and call counts: larger results stop here instead of wrapping.
constexpr std::uint32_t kU32Max = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();

// A recipe with only the fields that sizing depends on. Without definitions, batch stays unset, so
// no shared-context pass is counted.
Ostrel recipe_of(OutputType type, ExecutionMode mode = ExecutionMode::Fast, std::optional<std::uint32_t> max_tokens = {},
                 bool definitions = false, std::optional<nlohmann::json> schema = {})
{
    Ostrel recipe;
    recipe.id = "r";
    recipe.output.type = type;
    recipe.output.schema = std::move(schema);
    recipe.params.mode = mode;
    recipe.params.max_tokens = max_tokens;
    if (definitions)
        recipe.batch = BatchConfig{.shared_context = SharedContext::Definitions};
    return recipe;
}

// An empty window stands for a context size that is not known. The default overhead of 600 tokens
// is part of most expected targets below.
PromptOverhead local(std::optional<std::uint32_t> window, std::uint32_t overhead = 600)
{
    return PromptOverhead{.context_window = window, .overhead_tokens = overhead};
}

// The local target is the window less the answer reserve, scaled by 1000/ratio, less the overhead.
// At ratio 2000 that is (8192 - 2048) / 2 - 600 = 2472, so the overhead is not scaled. The reserve
// is 2048 unless the recipe sets max_tokens: 4096 gives 8192 - 4096 - 600 = 3496.
TEST(RunSizing, PlanBatchCountsSectionsAndCalls)
{
    const Ostrel text = recipe_of(OutputType::Text);
    // Lists, and JSON whose schema is an array, are joined without a merge call; text and JSON
    // without a schema cost one more call once there are several sections.
    const Ostrel list = recipe_of(OutputType::List);
    const Ostrel json_array = recipe_of(OutputType::Json, ExecutionMode::Fast, {}, false, nlohmann::json{{"type", "array"}});
    const Ostrel json_free = recipe_of(OutputType::Json);
    // The shared-context pass adds one call on the cloud: five sections, one merge and one pass
    // make 7. Local runs leave it out.
    const Ostrel shared = recipe_of(OutputType::Text, ExecutionMode::Fast, {}, true);
    const Ostrel quality = recipe_of(OutputType::List, ExecutionMode::Quality);
    const Ostrel reserve_4096 = recipe_of(OutputType::List, ExecutionMode::Fast, 4096);
    const PromptOverhead cloud{};
    // 8192 - 2048 - 600.
    constexpr std::uint32_t kT = 5544;

    // The recipe is held by reference, so the recipes above must outlive the table.
    struct Case {
        std::string name;
        const Ostrel& recipe;
        std::uint64_t bytes;
        ProviderType provider;
        std::uint64_t steps;
        PromptOverhead overhead;
        // In thousandths: 1000 leaves the window as it is, and smaller values are raised to 1000,
        // so a ratio never enlarges the window.
        std::uint32_t ratio;
        // Positional, in the order the answer's keys are written: will_batch, chunks, actions_min,
        // actions_max, later_steps_estimated, execution_available, local_ctx_unavailable,
        // chunk_target_tokens, est_tokens, needs_playbook.
        BatchEstimate expected;
    };
    // Each step after the first adds one call to the minimum and two to the maximum: 6 calls and
    // three steps give 8 to 10. When the local window is unknown or leaves less than 2048,
    // sections are counted at 2048, the run is marked unavailable and no merge call is added, so
    // 10000 tokens of text give 5 calls, not 6. Steps of 2^32 + 1 would become 1 if cut to 32
    // bits; the expected answer is the ceiling.
    const Case cases[] = {
        {"empty content", text, 0, ProviderType::Local, 1, local(8192), 1000,
         {false, 1, 1, 1, false, true, false, kT, 0, false}},
        {"empty content, three steps", text, 0, ProviderType::Local, 3, local(8192), 1000,
         {false, 1, 3, 5, true, true, false, kT, 0, false}},
        {"exactly one target", text, std::uint64_t{kT} * 4, ProviderType::Local, 1, local(8192), 1000,
         {false, 1, 1, 1, false, true, false, kT, kT, false}},
        {"one token past the target, merged", text, std::uint64_t{kT} * 4 + 1, ProviderType::Local, 1, local(8192), 1000,
         {true, 2, 3, 3, false, true, false, kT, kT + 1, false}},
        {"own answer reserve", list, 400000, ProviderType::Local, 1, local(8192), 1000,
         {true, 19, 19, 19, false, true, false, kT, 100000, false}},
        {"reserve of max_tokens", reserve_4096, 40000, ProviderType::Local, 1, local(8192), 1000,
         {true, 3, 3, 3, false, true, false, 3496, 10000, false}},
        {"ratio 0 counts as 1000", list, 40000, ProviderType::Local, 1, local(8192), 0,
         {true, 2, 2, 2, false, true, false, kT, 10000, false}},
        {"ratio 999 counts as 1000", list, 40000, ProviderType::Local, 1, local(8192), 999,
         {true, 2, 2, 2, false, true, false, kT, 10000, false}},
        {"ratio 2000 halves the window", list, 40000, ProviderType::Local, 1, local(8192), 2000,
         {true, 5, 5, 5, false, true, false, 2472, 10000, false}},
        {"cloud fast", text, 400000, ProviderType::Cloud, 1, cloud, 1000,
         {true, 5, 6, 6, false, true, false, 24000, 100000, false}},
        {"cloud fast, shared context", shared, 400000, ProviderType::Cloud, 1, cloud, 1000,
         {true, 5, 7, 7, false, true, false, 24000, 100000, false}},
        {"cloud quality", quality, 400000, ProviderType::Cloud, 1, cloud, 1000,
         {true, 9, 9, 9, false, true, false, 12000, 100000, false}},
        {"local never counts the shared-context pass", shared, std::uint64_t{kT} * 8, ProviderType::Local, 1,
         local(8192), 1000, {true, 2, 3, 3, false, true, false, kT, kT * 2, false}},
        {"json array: no merge call", json_array, 400000, ProviderType::Cloud, 1, cloud, 1000,
         {true, 5, 5, 5, false, true, false, 24000, 100000, false}},
        {"json without a schema: merge call", json_free, 400000, ProviderType::Cloud, 1, cloud, 1000,
         {true, 5, 6, 6, false, true, false, 24000, 100000, false}},
        {"steps 0 as 1", text, 400000, ProviderType::Cloud, 0, cloud, 1000,
         {true, 5, 6, 6, false, true, false, 24000, 100000, false}},
        {"steps 3", text, 400000, ProviderType::Cloud, 3, cloud, 1000,
         {true, 5, 8, 10, true, true, false, 24000, 100000, false}},
        {"no local window", text, 8192, ProviderType::Local, 1, local(std::nullopt), 1000,
         {false, 1, 1, 1, false, false, true, 2048, 2048, false}},
        {"no local window, one token more", text, 8193, ProviderType::Local, 2, local(std::nullopt), 1000,
         {true, 2, 3, 4, true, false, true, 2048, 2049, false}},
        {"window smaller than the reserve", text, 40000, ProviderType::Local, 1, local(1000), 1000,
         {true, 5, 5, 5, false, false, true, 2048, 10000, false}},
        {"window leaving less than 2048", text, 40000, ProviderType::Local, 1, local(4695), 1000,
         {true, 5, 5, 5, false, false, true, 2048, 10000, false}},
        {"window leaving exactly 2048", list, 40000, ProviderType::Local, 1, local(4696), 1000,
         {true, 5, 5, 5, false, true, false, 2048, 10000, false}},
        {"sizes and steps at the 64-bit edge", text, kU64Max, ProviderType::Cloud, kU64Max, cloud, 1000,
         {true, 178957, kU32Max, kU32Max, true, true, false, 24000, kU32Max, false}},
        {"steps at the 64-bit edge without a target", text, 0, ProviderType::Local, kU64Max, local(std::nullopt), 1000,
         {false, 1, kU32Max, kU32Max, true, false, true, 2048, 0, false}},
        {"steps just past the 32-bit range", text, 0, ProviderType::Cloud, std::uint64_t{kU32Max} + 2, cloud, 1000,
         {false, 1, kU32Max, kU32Max, true, true, false, 24000, 0, false}},
    };
    for (const Case& c : cases) {
        const BatchEstimate got = plan_batch(c.recipe, c.bytes, c.provider, c.steps, c.overhead, c.ratio);
        // Compared as written JSON, so one check covers the fields and a failure prints both
        // answers in full.
        EXPECT_EQ(estimate_result(got).dump(), estimate_result(c.expected).dump()) << c.name;
        // Holds at the ceiling too, where both counts stop at the same value.
        EXPECT_GE(got.actions_max, got.actions_min) << c.name;
    }
}

// Same formula as the local target of plan_batch, with a reserve that depends on the plan. A plan
// also takes off its head, in tokens rounded up, and 10 more: 401 bytes are 101 tokens, so 3592
// becomes 3481. A target under 2048 gives no value at all, where plan_batch falls back to 2048.
TEST(RunSizing, ChunkTargetOfAPlaybookRun)
{
    const Ostrel fast = recipe_of(OutputType::PlaybookVerdicts);
    const Ostrel quality = recipe_of(OutputType::PlaybookVerdicts, ExecutionMode::Quality);
    struct Case {
        std::string name;
        const Ostrel& recipe;
        ProviderType provider;
        PromptOverhead overhead;
        std::uint32_t ratio;
        // Empty when there is no playbook plan; the reserve is then 4000 and nothing is taken off
        // for a head.
        std::optional<RunPlanSizes> plan;
        std::optional<std::uint32_t> expected;
    };
    // The edge rows guard against wrapping: a reserve or head that overflowed could come out small
    // and yield a target that looks usable. The cloud rows ignore ratio and plan, and only the
    // mode picks 24000 or 12000.
    const Case cases[] = {
        {"no plan: 4000 for the answer", fast, ProviderType::Local, local(8192), 1000, std::nullopt, 3592},
        {"twenty positions reserve 4000 too, plus the head and 10", fast, ProviderType::Local, local(8192), 1000,
         RunPlanSizes{20, 401}, 3592 - 101 - 10},
        {"a plan without groups reserves 400", fast, ProviderType::Local, local(8192), 1000, RunPlanSizes{0, 0},
         8192 - 400 - 600 - 10},
        {"ratio 0 counts as 1000", fast, ProviderType::Local, local(8192), 0, std::nullopt, 3592},
        {"ratio 999 counts as 1000", fast, ProviderType::Local, local(8192), 999, std::nullopt, 3592},
        {"ratio 2000", fast, ProviderType::Local, local(16384), 2000, std::nullopt, 6192 - 600},
        {"cloud fast whatever the plan", fast, ProviderType::Cloud, PromptOverhead{}, 5000, RunPlanSizes{100, 1 << 20},
         24000},
        {"cloud quality", quality, ProviderType::Cloud, PromptOverhead{}, 1000, std::nullopt, 12000},
        {"no local window", fast, ProviderType::Local, local(std::nullopt), 1000, std::nullopt, std::nullopt},
        {"window smaller than the reserve", fast, ProviderType::Local, local(3000), 1000, std::nullopt, std::nullopt},
        {"target just below 2048", fast, ProviderType::Local, local(6647), 1000, std::nullopt, std::nullopt},
        {"target of exactly 2048", fast, ProviderType::Local, local(6648), 1000, std::nullopt, 2048},
        {"largest group at the 64-bit edge", fast, ProviderType::Local, local(kU32Max), 1000,
         RunPlanSizes{std::numeric_limits<std::uint64_t>::max(), 0}, std::nullopt},
        {"head and overhead at the limit", fast, ProviderType::Local, local(kU32Max, kU32Max), 1000,
         RunPlanSizes{1, std::numeric_limits<std::uint64_t>::max()}, std::nullopt},
        {"window at the limit", fast, ProviderType::Local, local(kU32Max, 0), 1000, std::nullopt, kU32Max - 4000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compute_chunk_target(c.recipe, c.provider, c.overhead, c.ratio, c.plan), c.expected) << c.name;
}

// Four bytes count as one token and a started group counts in full, so 9 bytes are 3 tokens.
TEST(RunSizing, EstimatedTokensRoundUpAndSaturate)
{
    EXPECT_EQ(estimated_tokens(0), 0u);
    EXPECT_EQ(estimated_tokens(1), 1u);
    EXPECT_EQ(estimated_tokens(8), 2u);
    EXPECT_EQ(estimated_tokens(9), 3u);
    // The largest size whose estimate still fits in 32 bits without being cut.
    EXPECT_EQ(estimated_tokens(std::uint64_t{kU32Max} * 4), kU32Max);
    // Rounding up by adding 3 before the division would wrap here and give 0.
    EXPECT_EQ(estimated_tokens(kU64Max), kU32Max);
}

} // namespace

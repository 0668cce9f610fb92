/*
 * Works out how large a section may be and how many model calls a run needs. The prompt overhead
 * is estimated first and then passed to compute_chunk_target or plan_batch, which subtract it from
 * the local window; the cloud uses fixed targets instead. Both treat a local target below
 * kMinChunkTarget as no target. The small arithmetic helpers keep each step within 32 bits, so a
 * new formula should go through them too.
 */
#include "ostrels/run/run_sizing.hpp"

#include <algorithm>
#include <limits>

#include "engine/chat_engine.hpp"
#include "engine/tuning.hpp"
#include "ostrels/execution_context.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "playbook/run_plan.hpp"
#include "shell/app.hpp"

namespace ostrel {

namespace {

using providers::ProviderType;

// Held in 64 bits so that it compares directly with the wide intermediates before they are
// narrowed.
constexpr std::uint64_t kMaxCount = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t kCloudQualityTarget = 12000;
constexpr std::uint32_t kCloudFastTarget = 24000;
constexpr std::uint32_t kSharedContextReserve = 1500;
constexpr std::uint32_t kFixedOverhead = 100;
constexpr std::uint32_t kDefaultAnswerReserve = 2048;
constexpr std::uint32_t kPlaybookAnswerReserve = 4000;

std::uint32_t saturate(std::uint64_t value) { return static_cast<std::uint32_t>(std::min(value, kMaxCount)); }

std::uint32_t add(std::uint32_t a, std::uint32_t b) { return saturate(std::uint64_t{a} + b); }

std::uint32_t subtract(std::uint32_t a, std::uint32_t b) { return a > b ? a - b : 0; }

// The sum is made in 64 bits and cannot wrap; b must not be zero. 12000 over 12000 gives 1, 12001
// gives 2.
std::uint32_t ceil_div(std::uint32_t a, std::uint32_t b) { return static_cast<std::uint32_t>((std::uint64_t{a} + b - 1) / b); }

// The context window left after `reserve`, in estimated tokens at the ratio (never below 1000).
std::uint32_t scaled_window(std::uint32_t context_window, std::uint32_t reserve, std::uint32_t token_ratio_permille)
{
    const std::uint64_t available = subtract(context_window, reserve);
    // A window of 8192 less a reserve of 2048 leaves 6144; at a ratio of 1500 that is 4096
    // estimated tokens, while a ratio of 800 counts as 1000 and keeps 6144. The lower bound also
    // rules out a division by zero.
    return saturate(available * 1000 / std::max<std::uint32_t>(token_ratio_permille, 1000));
}

std::uint32_t cloud_target(const Ostrel& recipe)
{
    return recipe.params.mode == ExecutionMode::Quality ? kCloudQualityTarget : kCloudFastTarget;
}

bool shares_definitions(const Ostrel& recipe)
{
    return recipe.batch && recipe.batch->shared_context == SharedContext::Definitions;
}

// Text and JSON answers of several sections are merged by one more model call; a JSON array is
// merged by concatenation, as are the other types.
bool needs_merge_call(const OutputConfig& output)
{
    if (output.type == OutputType::Text)
        return true;
    if (output.type != OutputType::Json)
        return false;
    const auto& schema = output.schema;
    // The order of the tests matters: the key is looked up only in an object, and get_ref throws
    // unless the value is a string. A schema missing, or without a text type, counts as not an
    // array and so costs a merge call.
    const bool array_schema = schema && schema->is_object() && schema->contains("type") && (*schema)["type"].is_string() &&
                              (*schema)["type"].get_ref<const std::string&>() == "array";
    return !array_schema;
}

std::uint32_t prompt_tokens(const OstrelRegistry& registry, std::string_view ostrel_id)
{
    ExecutionContext context;
    context.meta = current_meta_times();
    // Prompt and system text are rounded up separately: 10 and 5 bytes give 3 + 2 = 5 tokens, not
    // the 4 of 15 bytes together.
    if (auto rendered = registry.render(ostrel_id, std::move(context)))
        return add(estimated_tokens(rendered->prompt.size()), rendered->system ? estimated_tokens(rendered->system->size()) : 0);
    if (auto recipe = registry.find_ostrel(ostrel_id))
        return add(estimated_tokens(recipe->template_text.size()), recipe->system ? estimated_tokens(recipe->system->size()) : 0);
    return 0;
}

} // namespace

nlohmann::ordered_json estimate_result(const BatchEstimate& estimate)
{
    // The ordered JSON type keeps the keys in the order written here.
    nlohmann::ordered_json out = {
        {"will_batch", estimate.will_batch},
        {"chunks", estimate.chunks},
        {"actions_min", estimate.actions_min},
        {"actions_max", estimate.actions_max},
        {"later_steps_estimated", estimate.later_steps_estimated},
        {"execution_available", estimate.execution_available},
        {"local_ctx_unavailable", estimate.local_ctx_unavailable},
        {"chunk_target_tokens", estimate.chunk_target_tokens},
        {"est_tokens", estimate.est_tokens},
    };
    if (estimate.needs_playbook)
        out["needs_playbook"] = true;
    return out;
}

RunPlanSizes run_plan_sizes(const playbook::RunPlan& plan)
{
    RunPlanSizes sizes;
    // The largest group and the largest head may belong to different groups. Taking the worst of
    // each gives one section target that allows for every group in the plan.
    sizes.largest_group = playbook::max_group_size(plan);
    for (const std::string& head : plan.heads)
        sizes.largest_head_bytes = std::max<std::uint64_t>(sizes.largest_head_bytes, head.size());
    return sizes;
}

// Dividing before rounding keeps byte counts near the 64-bit limit from wrapping; 9 bytes give 2 +
// 1 = 3.
std::uint32_t estimated_tokens(std::uint64_t bytes) { return saturate(bytes / 4 + (bytes % 4 != 0 ? 1 : 0)); }

PromptOverhead estimate_ostrel_overhead(App& app, Database& db, const OstrelRegistry& registry, std::string_view ostrel_id,
                                        ProviderType provider)
{
    if (provider == ProviderType::Cloud)
        return PromptOverhead{};
    PromptOverhead overhead;
    // Without an engine the window stays absent, yet the overhead below is still computed. The
    // absent window is what later leaves a local run without a target.
    if (auto handle = app.services().try_get<engine::ChatEngineHandle>())
        overhead.context_window = engine::effective_context_window(*handle, db);
    std::uint32_t tokens = prompt_tokens(registry, ostrel_id);
    if (auto recipe = registry.find_ostrel(ostrel_id); recipe && shares_definitions(*recipe))
        tokens = add(tokens, kSharedContextReserve);
    overhead.overhead_tokens = add(tokens, kFixedOverhead);
    return overhead;
}

std::optional<std::uint32_t> compute_chunk_target(const Ostrel& recipe, ProviderType provider, const PromptOverhead& overhead,
                                                  std::uint32_t token_ratio_permille,
                                                  const std::optional<RunPlanSizes>& run_plan)
{
    std::uint32_t answer_reserve = kPlaybookAnswerReserve;
    std::uint32_t fixed_overhead = overhead.overhead_tokens;
    if (run_plan) {
        // Ten positions reserve 400 + 1800 = 2200 tokens. The group size is capped before the
        // multiplication so that the product stays within 64 bits.
        answer_reserve = saturate(400 + std::min(run_plan->largest_group, kMaxCount) * 180);
        fixed_overhead = add(add(fixed_overhead, estimated_tokens(run_plan->largest_head_bytes)), 10);
    }
    // The cloud target depends on the recipe's mode alone; the reserve and overhead worked out
    // above do not affect it.
    if (provider == ProviderType::Cloud)
        return cloud_target(recipe);
    if (!overhead.context_window)
        return std::nullopt;
    // The answer reserve is in real tokens, so it leaves the window before scaling; the overhead
    // is in estimated tokens, so it comes off afterwards. A window of 16384 less 2200 is 14184,
    // which a ratio of 1200 scales to 11820; an overhead of 820 then leaves 11000.
    const std::uint32_t target =
        subtract(scaled_window(*overhead.context_window, answer_reserve, token_ratio_permille), fixed_overhead);
    if (target < kMinChunkTarget)
        return std::nullopt;
    return target;
}

BatchEstimate plan_batch(const Ostrel& recipe, std::uint64_t content_bytes, ProviderType provider,
                         std::uint64_t steps_count, const PromptOverhead& overhead, std::uint32_t token_ratio_permille)
{
    BatchEstimate estimate;
    estimate.est_tokens = estimated_tokens(content_bytes);
    // The first step is counted through its sections, so only the steps after it are added: 0 or 1
    // steps give 0, 3 steps give 2.
    const std::uint32_t later = saturate(steps_count > 1 ? steps_count - 1 : 0);
    estimate.later_steps_estimated = steps_count >= 2;

    std::optional<std::uint32_t> target;
    if (provider == ProviderType::Cloud) {
        target = cloud_target(recipe);
    } else if (overhead.context_window) {
        const std::uint32_t reserve = recipe.params.max_tokens.value_or(kDefaultAnswerReserve);
        // A reserve as large as the window leaves 0 here, which falls below the minimum and leaves
        // the target absent.
        const std::uint32_t local =
            subtract(scaled_window(*overhead.context_window, reserve, token_ratio_permille), overhead.overhead_tokens);
        if (local >= kMinChunkTarget)
            target = local;
    }

    if (target) {
        // 25000 tokens at a target of 12000 give 3 sections. A text answer adds a merge call and
        // shared definitions on the cloud add another, making 5; with three steps the minimum is 7
        // and the maximum 9.
        estimate.chunks = std::max<std::uint32_t>(1, ceil_div(estimate.est_tokens, *target));
        // Text of exactly the target size is not split, in line with the rounding above: the flag
        // is true only when there are at least two sections.
        estimate.will_batch = estimate.est_tokens > *target;
        std::uint32_t extra = 0;
        if (estimate.will_batch && needs_merge_call(recipe.output))
            ++extra;
        if (estimate.will_batch && provider == ProviderType::Cloud && shares_definitions(recipe))
            ++extra;
        estimate.actions_min = add(add(estimate.chunks, extra), later);
        estimate.execution_available = true;
        estimate.local_ctx_unavailable = false;
        estimate.chunk_target_tokens = *target;
    } else {
        estimate.chunks = std::max<std::uint32_t>(1, ceil_div(estimate.est_tokens, kMinChunkTarget));
        estimate.will_batch = estimate.est_tokens > kMinChunkTarget;
        // Without a target, neither the merge call nor the shared-context call is counted, only
        // the sections and later steps.
        estimate.actions_min = add(estimate.chunks, later);
        estimate.execution_available = false;
        estimate.local_ctx_unavailable = true;
        estimate.chunk_target_tokens = kMinChunkTarget;
    }
    // Each later step takes one call at least and two at most.
    estimate.actions_max = add(estimate.actions_min, later);
    estimate.needs_playbook = false;
    return estimate;
}

} // namespace ostrel

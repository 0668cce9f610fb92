/*
 * Turns a page request into a run estimate. The recipe, provider, token ratio and prompt overhead
 * are gathered first; a recipe of playbook verdicts then goes on to the playbook sizing here,
 * while the others go to plan_batch. The playbook sizing multiplies sections by groups, and still
 * gives counts when no section target can be found.
 */
#include "ostrels/run/run_estimate.hpp"

#include <algorithm>
#include <limits>

#include "ostrels/ostrel_registry.hpp"
#include "ostrels/run/run_context.hpp"
#include "ostrels/run/token_ratio.hpp"
#include "playbook/run_plan.hpp"
#include "trust/playbook_loader.hpp"

namespace ostrel {

namespace {

using providers::ProviderType;

constexpr std::uint32_t kMaxCount = std::numeric_limits<std::uint32_t>::max();

std::uint32_t saturated(std::uint64_t value)
{
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, kMaxCount));
}

std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b)
{
    // Dividing first avoids the sum a + b - 1, which could wrap in 64 bits. The divisor must not
    // be zero; the targets passed here are at least kMinChunkTarget.
    return a / b + (a % b != 0 ? 1 : 0);
}

bool shares_definitions(const Ostrel& recipe)
{
    return recipe.batch && recipe.batch->shared_context == SharedContext::Definitions;
}

} // namespace

BatchEstimate estimate_playbook_run(const Ostrel& recipe, ProviderType provider, const PromptOverhead& overhead,
                                    std::uint32_t token_ratio_permille, std::uint64_t content_bytes,
                                    const std::optional<RunPlanSizes>& run_plan, std::uint64_t groups)
{
    BatchEstimate estimate;
    estimate.will_batch = true;
    estimate.needs_playbook = !run_plan.has_value();
    estimate.est_tokens = estimated_tokens(content_bytes);
    // A plan without groups still counts as one call per section.
    groups = std::max<std::uint64_t>(groups, 1);
    std::uint64_t actions = 0;
    if (auto target = compute_chunk_target(recipe, provider, overhead, token_ratio_permille, run_plan)) {
        // On the cloud in quality mode, 100000 bytes are 25000 estimated tokens, and a target of
        // 12000 gives 3 sections. With 4 groups that makes 12 calls, or 13 with shared
        // definitions.
        const std::uint64_t sections = ceil_div(estimate.est_tokens, *target);
        // Empty content gives 0 sections, which still counts as one.
        estimate.chunks = saturated(std::max<std::uint64_t>(sections, 1));
        actions = groups * estimate.chunks;
        // The test reads the section count because will_batch is true here even for a single
        // section.
        if (sections >= 2 && provider == ProviderType::Cloud && shares_definitions(recipe))
            actions += 1;
        estimate.execution_available = true;
        estimate.local_ctx_unavailable = false;
        estimate.chunk_target_tokens = *target;
    } else {
        // The smallest permitted target stands in, so the page still gets numbers: 25000 tokens
        // become 13 sections, flagged as not executable.
        estimate.chunks = saturated(std::max<std::uint64_t>(1, ceil_div(estimate.est_tokens, kMinChunkTarget)));
        actions = groups * estimate.chunks;
        estimate.execution_available = false;
        estimate.local_ctx_unavailable = true;
        estimate.chunk_target_tokens = kMinChunkTarget;
    }
    // groups and chunks each fit 32 bits, so their product fits 64 before it saturates.
    estimate.actions_min = estimate.actions_max = saturated(actions);
    estimate.later_steps_estimated = false;
    return estimate;
}

Result<BatchEstimate> estimate_ostrel_execution(App& app, Database& db, const OstrelRegistry& registry,
                                                const RunEstimateRequest& request)
{
    const Ostrel recipe = OSTREL_TRY(registry.find_ostrel(request.ostrel_id));
    const ProviderType provider = OSTREL_TRY(resolve_provider(request.provider));
    // Without a sample the constant is used and nothing is measured.
    const std::uint32_t ratio =
        request.content_sample ? measure_token_ratio(app, provider, *request.content_sample) : kUnmeasuredTokenRatio;
    const PromptOverhead overhead = estimate_ostrel_overhead(app, db, registry, request.ostrel_id, provider);
    if (recipe.output.type != OutputType::PlaybookVerdicts)
        return plan_batch(recipe, request.content_bytes, provider, std::max<std::uint64_t>(request.steps_count, 1),
                          overhead, ratio);

    // Without a usable playbook (no path, a file that does not load, format errors) the estimate
    // says so; why it did not load is the run's to tell.
    std::optional<RunPlanSizes> sizes;
    std::uint64_t groups = 1;
    if (request.playbook_path) {
        // A file that loads with format errors counts like one that does not load: sizes stays
        // absent and groups stays 1.
        if (auto loaded = trust::load_playbook_file(*request.playbook_path); loaded && loaded->parsed.errors.empty()) {
            // Sizes and group count must come from the same plan, which is built for the chosen
            // provider.
            const playbook::RunPlan plan = playbook::build_run_plan(*loaded, provider);
            sizes = run_plan_sizes(plan);
            groups = plan.groups.size();
        }
    }
    return estimate_playbook_run(recipe, provider, overhead, ratio, request.content_bytes, sizes, groups);
}

} // namespace ostrel

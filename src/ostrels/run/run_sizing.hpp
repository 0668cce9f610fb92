#pragma once

// The sizing of a recipe run: whether a text fits one model call or is split into sections, how
// large a section may be, and how many model calls the run takes.
//
// Units: an estimated token is 4 bytes of UTF-8 text, rounded up. Section targets, overheads and
// `est_tokens` are estimated tokens; a context window is in real tokens of the local model; the
// token ratio is real tokens per 1000 estimated tokens and counts as 1000 when it is below.
// Everything is unsigned 32-bit: subtractions stop at 0, additions and multiplications at
// 4294967295 (the intermediates of a product are 64-bit), so no count ever wraps. None of these
// routines fails: what cannot be sized becomes a flag or an absent target for the caller.

#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "ostrels/ostrel.hpp"
#include "providers/llm_provider.hpp"

namespace ostrel {

class App;
class Database;
class OstrelRegistry;

namespace playbook {
struct RunPlan;
}

inline constexpr std::uint32_t kMinChunkTarget = 2048;

// What a recipe's prompts take around the content in every call.
struct PromptOverhead {
    // The local chat engine's effective context window; absent for the cloud and when the engine
    // cannot tell.
    std::optional<std::uint32_t> context_window;
    // Estimated tokens of the rendered prompts, the shared-context reserve and a fixed 100; 0 for
    // the cloud.
    std::uint32_t overhead_tokens = 0;

    bool operator==(const PromptOverhead&) const = default;
};

// The plan of one run, fields in the order of its JSON form.
struct BatchEstimate {
    bool will_batch = false;
    std::uint32_t chunks = 1;
    std::uint32_t actions_min = 1;
    std::uint32_t actions_max = 1;
    bool later_steps_estimated = false;
    bool execution_available = false;
    bool local_ctx_unavailable = false;
    std::uint32_t chunk_target_tokens = 0;
    std::uint32_t est_tokens = 0;
    // Set only by the estimate of a playbook recipe whose playbook is missing or unusable.
    bool needs_playbook = false;

    bool operator==(const BatchEstimate&) const = default;
};

// {"will_batch", "chunks", "actions_min", "actions_max", "later_steps_estimated",
//  "execution_available", "local_ctx_unavailable", "chunk_target_tokens", "est_tokens",
//  "needs_playbook" (only when true)}.
nlohmann::ordered_json estimate_result(const BatchEstimate& estimate);

// What the sizing reads of a Playbook Check run plan.
struct RunPlanSizes {
    std::uint64_t largest_group = 0;      // positions in the largest group; 0 without groups
    std::uint64_t largest_head_bytes = 0; // UTF-8 bytes of the largest group head; 0 without heads

    bool operator==(const RunPlanSizes&) const = default;
};

RunPlanSizes run_plan_sizes(const playbook::RunPlan& plan);

// ceil(bytes / 4), at most 4294967295.
std::uint32_t estimated_tokens(std::uint64_t bytes);

// Cloud: no window, overhead 0. Local: the chat engine's effective context window (none when no
// engine is registered or none can be told), and the overhead of the recipe rendered over an
// empty content with the default meta block (its raw template and system texts when it does not
// render, nothing when it is not found) plus 1500 for a `definitions` shared context plus 100.
// Never fails; reads the registry and the engine without holding a lock between the reads.
PromptOverhead estimate_ostrel_overhead(App& app, Database& db, const OstrelRegistry& registry, std::string_view ostrel_id,
                                        providers::ProviderType provider);

// The section target of a Playbook Check run (and of any run sized with a 4000-token answer
// reserve): the cloud's 12000 (quality) or 24000 (fast); for the local engine the context window
// less the answer reserve (4000, or 400 + 180 per position of the plan's largest group), scaled by
// the ratio, less the overhead (with a plan, also its largest head and 10). Absent when the local
// window is unknown or the target would be below 2048.
std::optional<std::uint32_t> compute_chunk_target(const Ostrel& recipe, providers::ProviderType provider,
                                                  const PromptOverhead& overhead, std::uint32_t token_ratio_permille,
                                                  const std::optional<RunPlanSizes>& run_plan);

// The complete plan of a run on `content_bytes` bytes that executes `steps_count` steps one after
// the other (0 counts as 1). The answer reserve is the recipe's `max_tokens`, else 2048. Without a
// usable target the sections are of 2048 with `execution_available` false and
// `local_ctx_unavailable` true. `needs_playbook` is always false here.
BatchEstimate plan_batch(const Ostrel& recipe, std::uint64_t content_bytes, providers::ProviderType provider,
                         std::uint64_t steps_count, const PromptOverhead& overhead, std::uint32_t token_ratio_permille);

} // namespace ostrel

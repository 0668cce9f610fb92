#pragma once

// The estimate the page asks for before it runs a recipe on a document: whether the text is split
// into sections, into how many, how many model calls the run takes and whether it can run at all.
// It runs no model call and changes nothing; at most it asks the local model to tokenize a sample.

#include <cstdint>
#include <optional>
#include <string>

#include "ostrels/run/run_sizing.hpp"
#include "util/result.hpp"

namespace ostrel {

class App;
class Database;
class OstrelRegistry;

struct RunEstimateRequest {
    std::string ostrel_id;
    std::uint64_t content_bytes = 0;
    std::string provider; // "local" or "cloud", any case, white space around it ignored
    std::uint64_t steps_count = 0;
    std::optional<std::string> content_sample;
    std::optional<std::string> playbook_path;
};

// The sizing of a Playbook Check run: one call per section and position group (`groups`, at least
// 1), plus the shared-context pass on the cloud when the text is split. `run_plan` is absent when
// there is no usable playbook, which the estimate then says (`needs_playbook`).
BatchEstimate estimate_playbook_run(const Ostrel& recipe, providers::ProviderType provider,
                                    const PromptOverhead& overhead, std::uint32_t token_ratio_permille,
                                    std::uint64_t content_bytes, const std::optional<RunPlanSizes>& run_plan,
                                    std::uint64_t groups);

// Fails only for an unknown recipe ("Ostrel not found: <id>", looked up first) and an unknown
// provider; a local engine that cannot be reached, an unknown context window and a missing or
// faulty playbook are answers. Blocks for the token ratio and the playbook file: run it on the
// blocking pool.
Result<BatchEstimate> estimate_ostrel_execution(App& app, Database& db, const OstrelRegistry& registry,
                                                const RunEstimateRequest& request);

} // namespace ostrel

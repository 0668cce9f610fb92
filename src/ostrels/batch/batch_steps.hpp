#pragma once

// The recipe-level steps of a batch run and its retry: Pass 0, the section target and the merge
// budget, the choice of merge, the retry token, and the call records of a Playbook Check.

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "ostrels/batch/merge_outcome.hpp"
#include "ostrels/batch/playbook_findings.hpp"
#include "ostrels/batch/retry_state.hpp"
#include "ostrels/batch/section_job.hpp"
#include "ostrels/ostrel.hpp"
#include "ostrels/run/run_sizing.hpp"
#include "playbook/run_plan.hpp"
#include "providers/llm_provider.hpp"
#include "util/result.hpp"

namespace ostrel::prompts {
class PromptRegistry;
}

namespace ostrel::batch {

inline constexpr const char* kBatchContextWindowMessage =
    "This document needs a larger local context window than is currently available. Increase it in Settings \u2192 "
    "AI \u2192 Context Window, or run the Ostrel on a selection.";
inline constexpr const char* kPlaybookContextWindowMessage =
    "This document needs a larger local context window than is currently available. Increase it in Settings \u2192 "
    "AI \u2192 Context Window.";

// Pass 0: "batch-pass0-definitions" over `material`, at most 1500 tokens at temperature 0. The
// trimmed answer, or none: silently when the prompt does not render or has no user template or the
// answer is blank; with a warning when the call fails or the digest was cut off. Never fails.
// Blocks for the call, which `stop` ends at once (the run then ends at its cancel check).
std::optional<std::string> extract_shared_context(providers::LLMProvider& provider, const prompts::PromptRegistry& prompts,
                                                  const Ostrel& recipe, const std::string& material,
                                                  std::stop_token stop);

// The section target of the ordinary road, by the rule of the run plan: the cloud's 12000
// (quality) or 24000 (fast); locally the window less the answer reserve (max_tokens, else 2048),
// scaled by the ratio, less the overhead, when at least 2048. None when it cannot be had.
std::optional<std::uint32_t> batch_section_target(const Ostrel& recipe, providers::ProviderType provider,
                                                  const PromptOverhead& overhead, std::uint32_t token_ratio_permille);

// The tokens the merge call's input may take: the context (cloud 200000; locally the window, 8192
// without one) less the reserve (cloud 4096, locally an eighth of the context up to 2048, and
// max_tokens, else 2048, when larger), at least 0.
std::uint32_t merge_input_budget(const Ostrel& recipe, providers::ProviderType provider,
                                 const std::optional<std::uint32_t>& context_window);

// A merged traffic-light object without "missing_clauses" and with "missing_check": "skipped"
// (compact, keys sorted); any other text unchanged.
std::string mark_missing_check_skipped(const std::string& content);

// The merge of an ordinary run: text by the model ("batch-reduce-text", cut-off kept); json whose
// schema is not an array by the model ("batch-reduce-json", cut-off refused, locally held to the
// recipe's schema); everything else by rule, a traffic-light result of a recipe that asks for
// missing clauses marked as not checked. Blocks for a model merge.
Result<MergeOutcome> dispatch_batch_merge(providers::LLMProvider& provider,
                                                 const std::vector<SectionResult>& results,
                                                 const prompts::PromptRegistry& prompts, const Ostrel& recipe,
                                                 std::uint32_t input_budget, providers::ProviderType provider_type);

// The succeeded results whose index is not among `failed`, in result order.
std::vector<PreservedSection> collect_preserved_sections(const std::vector<SectionResult>& results,
                                                                const std::vector<std::uint32_t>& failed);

// What a token is made of besides the merge's failed sections.
struct RetryTokenParts {
    std::string ostrel_id;
    std::string content_hash;
    std::uint32_t chunk_target = 0;
    std::uint32_t token_ratio_permille = 0;
    std::optional<std::string> shared_head;
};

// None when nothing failed; otherwise the token (not yet signed) with the failed sections and the
// kept answers of the others.
std::optional<BatchRetryState> build_retry_state(const RetryTokenParts& parts,
                                                        const std::vector<SectionResult>& results,
                                                        const std::vector<std::uint32_t>& failed);

// The records of a Playbook Check's calls: each answer classified and its group's coverage
// checked, with the section of its (section, group) pair.
std::vector<PlaybookCallRecord> playbook_call_records(const playbook::RunPlan& plan,
                                                             const std::vector<SectionResult>& results,
                                                             const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs);

// A kept section of a Playbook Check token as a record: every position of the plan as its group,
// the findings read again from its text (no salvage); failed when they cannot be read, else
// complete or, when some position is not answered, partial.
PlaybookCallRecord preserved_section_record(const PreservedSection& preserved, const playbook::RunPlan& plan);

} // namespace ostrel::batch

#pragma once

// The Playbook Check road of a batch run and of its retry, and what both roads share; used by
// batch_run.cpp and batch_retry.cpp only.

#include <cstdint>
#include <memory>
#include <string>

#include "ostrels/batch/batch_run.hpp"
#include "ostrels/batch/batch_steps.hpp"
#include "ostrels/ostrel.hpp"
#include "providers/llm_provider.hpp"

namespace ostrel::batch {

// The result of a cancelled run: nothing merged, no token.
BatchRunResult cancelled_batch_result(OutputType output_type);

// The result of a run or retry whose sections were merged: the merged answer, and the retry token of
// the sections that failed (signed with `token_key`), if any did.
BatchRunResult merged_batch_result(const Ostrel& recipe, const RetryTokenParts& parts,
                                   const std::vector<SectionResult>& results, MergeOutcome merged,
                                   const RetryTokenKey& token_key);

// The page's answer for a recipe's mode.
std::string mode_text(ExecutionMode mode);

Result<std::shared_ptr<providers::LLMProvider>> make_batch_provider(const BatchServices& services,
                                                                    providers::ProviderType provider,
                                                                    const std::optional<std::string>& auth_token);

// From the playbook load on (the provider, the recipe and the document context are settled).
Result<BatchRunResult> run_playbook_batch(const BatchServices& services, BatchRunRequest& request,
                                                 const Ostrel& recipe, providers::ProviderType provider);

// From the checks on (the signature holds; the recipe is the token's).
Result<BatchRunResult> retry_playbook_batch(const BatchServices& services, BatchRetryRequest& request,
                                                   const Ostrel& recipe, providers::ProviderType provider);

} // namespace ostrel::batch

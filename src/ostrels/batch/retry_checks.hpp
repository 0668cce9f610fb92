#pragma once

// What a retry of failed sections checks before it reuses a token: that the token is one this
// installation signed, then that the recipe, the playbook, the document, the section target and
// the way the document splits are all still those of the run, so that the re-run sections line
// up exactly with the kept ones. The first check that fails ends the retry with its sentence;
// nothing is re-run and the page keeps the token.
//
// The retry command supplies what the checks recompute (the recipe lookup, the playbook load,
// the run plan and the section target for the provider of the retry) as functions, called in the
// checks' order and only when their check is reached.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ostrels/batch/chunker.hpp"
#include "ostrels/batch/retry_state.hpp"
#include "ostrels/batch/retry_token_mac.hpp"
#include "ostrels/output_config.hpp"
#include "util/result.hpp"

namespace ostrel::batch {

namespace retry_error {
inline constexpr std::string_view kCannotRetry =
    "This result cannot be retried. Run the Ostrel again on the full document.";
inline constexpr std::string_view kPlaybookCannotRetry = "This result cannot be retried. Run Playbook Check again.";
inline constexpr std::string_view kPlaybookChanged = "The playbook changed since this check. Run Playbook Check again.";
inline constexpr std::string_view kGroupedDifferently =
    "The positions are grouped differently on this engine. Run Playbook Check again.";
inline constexpr std::string_view kDocumentChanged =
    "This document changed since it was analysed. Run the Ostrel again on the full document.";
inline constexpr std::string_view kContextWindowChanged =
    "The document's context window changed since it was analysed. Run the Ostrel again on the full document.";
inline constexpr std::string_view kSplitChanged =
    "The way this document splits into sections has changed. Run the Ostrel again on the full document.";
} // namespace retry_error

// The ratio a retry sizes with: the token's, raised to 1000 and lowered to 4000; 1000 without one.
inline constexpr std::uint32_t kDefaultTokenRatioPermille = 1000;
inline constexpr std::uint32_t kMaxTokenRatioPermille = 4000;

struct RetryInputs {
    // The document text sent with the retry.
    std::string_view document_text;
    // Finds the recipe by id and gives its output type; its error ends the retry.
    std::function<Result<OutputType>(const std::string& ostrel_id)> find_recipe;
    // Playbook Check only: loads the playbook at the path and confirms its approval as a run
    // would, giving its content hash; its error ends the retry.
    std::function<Result<std::string>(const std::string& path)> load_approved_playbook;
    // Playbook Check only, after the load: the size of the largest position group of the run
    // plan for the retry's provider.
    std::function<std::uint64_t()> largest_group_size;
    // The section target for the retry's provider with the given token ratio; an error (no target
    // can be worked out) ends the retry.
    std::function<Result<std::uint32_t>(std::uint32_t token_ratio_permille)> section_target;
};

struct RetrySections {
    // The document cut again with the token's target; the token's `failed` and `preserved`
    // indices name each of them exactly once.
    std::vector<BatchSection> sections;
    // The ratio the target was worked out with.
    std::uint32_t token_ratio_permille = kDefaultTokenRatioPermille;
};

// Checks `token` in this order: its signature under `key`; the recipe; for a Playbook Check
// recipe the token's playbook part, the playbook's approval, its content hash and its largest
// group; the document's content hash; the section target; the number of sections; the range of
// the failed indices ("Cannot retry section N: it is out of range for this document."); and that
// the failed and preserved indices name every section exactly once.
Result<RetrySections> check_batch_retry(const BatchRetryState& token, const RetryTokenKey& key,
                                        const RetryInputs& inputs);

} // namespace ostrel::batch

#pragma once

// The model merge of section answers that no rule can merge (free text, and json whose schema is
// not an array): the answers joined under section headers (join_section_texts) and sent to the
// model once, with the reduce prompt, to become one result. It runs after every section call and
// reads no cancel flag. Blocks its thread for the call: run it on the blocking pool.

#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "ostrels/batch/merge_outcome.hpp"
#include "ostrels/batch/section_job.hpp"
#include "ostrels/ostrel.hpp"
#include "prompts/prompt_id.hpp"
#include "providers/llm_provider.hpp"
#include "util/result.hpp"

namespace ostrel::prompts {
class PromptRegistry;
}

namespace ostrel::batch {

// What happens to a merged answer that stopped at the output limit: kept and marked cut off
// (text), or refused (json, which would not parse).
enum class CutOffMerge : std::uint8_t { Keep, Refuse };

struct TextMergeRequest {
    const prompts::PromptRegistry& prompts;
    const LLMParams& params; // the recipe's model, mode, max tokens and temperature
    std::uint32_t input_budget = 0; // tokens the merge call's input may use
    prompts::PromptId prompt;       // BatchReduceText or BatchReduceJson
    std::optional<nlohmann::ordered_json> response_format;
    CutOffMerge cut_off = CutOffMerge::Keep;
};

// The merged content as the model gave it (not trimmed or parsed), with the failed sections of
// the join. Fails with the join's error; "The partial results from each section are too large to
// merge into one — run this Ostrel on a narrower selection." when the joined text's estimate plus
// 400 exceeds the budget; "Failed to render the reduce prompt"; "Reduce prompt is missing its
// user template"; "Failed to merge section results: <provider error>"; and, when refused, "Failed
// to merge section results: the merged answer was cut off at the output limit".
Result<MergeOutcome> reduce_text_results(providers::LLMProvider& provider, const std::vector<SectionResult>& results,
                                         const TextMergeRequest& request);

} // namespace ostrel::batch

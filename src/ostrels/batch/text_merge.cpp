#include "ostrels/batch/text_merge.hpp"

#include <algorithm>
#include <limits>
#include <stop_token>

#include "ostrels/batch/chunker.hpp"
#include "ostrels/batch/orchestrator.hpp"
#include "ostrels/batch/typed_merge.hpp"
#include "prompts/prompt_registry.hpp"
#include "util/log.hpp"

namespace ostrel::batch {
namespace {

auto logger() { return log::get("ostrel_lib::ostrels::batch::reduce"); }

// Room kept in the merge's input for the reduce prompt around the joined answers.
constexpr std::uint64_t kReducePromptTokens = 400;

} // namespace

Result<MergeOutcome> reduce_text_results(providers::LLMProvider& provider, const std::vector<SectionResult>& results,
                                         const TextMergeRequest& request)
{
    auto joined = OSTREL_TRY(join_section_texts(results));
    const std::uint64_t needed = std::min<std::uint64_t>(std::uint64_t{estimate_tokens(joined.text.size())} + kReducePromptTokens,
                                                         std::numeric_limits<std::uint32_t>::max());
    if (needed > request.input_budget)
        return fail("The partial results from each section are too large to merge into one \u2014 run this Ostrel on a "
                    "narrower selection.");

    const handlebars::Value variables{{"sections", joined.text}};
    auto system = request.prompts.render_prompt_system(request.prompt, variables);
    if (!system)
        return fail("Failed to render the reduce prompt");
    auto user = request.prompts.render_prompt_user(request.prompt, variables);
    if (!user)
        return fail("Failed to render the reduce prompt");
    if (!*user)
        return fail("Reduce prompt is missing its user template");

    providers::CompletionRequest call;
    call.messages.push_back({"user", std::move(**user), {}});
    call.options.system = std::move(*system);
    call.options.model = request.params.model;
    call.options.model_mode = request.params.mode == ExecutionMode::Quality ? "quality" : "fast";
    call.options.max_tokens = request.params.max_tokens;
    call.options.temperature = request.params.temperature;
    call.options.response_format = request.response_format;
    call.options.workload_kind = providers::WorkloadKind::BatchTransform;

    auto answer = provider.complete(std::move(call), std::stop_token());
    if (!answer)
        return fail("Failed to merge section results: ", answer.error().message());

    MergeOutcome outcome;
    outcome.failed_sections = std::move(joined.failed_sections);
    if (stopped_at_output_limit(answer->stop_reason)) {
        if (request.cut_off == CutOffMerge::Refuse)
            return fail("Failed to merge section results: the merged answer was cut off at the output limit");
        logger()->warn("[batch] merged text cut off at the output limit; kept, marked cut");
        outcome.cut_off = true;
    }
    outcome.content = std::move(answer->content);
    return outcome;
}

} // namespace ostrel::batch

// The retry of a batch run's failed sections: the token's signature first, then everything the
// run depended on, then only the failed sections called again and merged with the kept answers.

#include <algorithm>

#include "database/database.hpp"
#include "ostrels/batch/batch_roads.hpp"
#include "ostrels/batch/batch_run.hpp"
#include "ostrels/batch/batch_steps.hpp"
#include "ostrels/batch/orchestrator.hpp"
#include "ostrels/batch/retry_checks.hpp"
#include "ostrels/batch/retry_token_mac.hpp"
#include "ostrels/batch/section_jobs.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "ostrels/output_schema.hpp"
#include "ostrels/run/run_context.hpp"
#include "runtime/cancel_registry.hpp"

namespace ostrel::batch {

using providers::ProviderType;

// Playbook recipes branch off to retry_playbook_batch early; the rest are checked, called and
// merged here. The request is taken by value, so the references into its token and context hold
// until the function returns.
Result<BatchRunResult> retry_batch(const BatchServices& services, BatchRetryRequest request)
{
    // Nothing of a token whose signature does not hold is used, not even its recipe id.
    if (!retry_state_signature_holds(request.token, services.token_key))
        return fail(retry_error::kCannotRetry);
    const ProviderType provider_type = OSTREL_TRY(resolve_provider(request.provider));
    // Has to run before request.context.content is read below and before the playbook road takes
    // over, as both expect the document in the context.
    resolve_document_context(services.db, request.context);
    const BatchRetryState& token = request.token;
    const Ostrel recipe = OSTREL_TRY(services.registry.find_ostrel(token.ostrel_id));
    if (recipe.output.type == OutputType::PlaybookVerdicts)
        return retry_playbook_batch(services, request, recipe, provider_type);

    const PromptOverhead overhead =
        estimate_ostrel_overhead(services.app, services.db, services.registry, recipe.id, provider_type);
    // The two playbook callbacks stay unset, since recipes that need them have already left for
    // the other road.
    RetryInputs inputs;
    inputs.document_text = request.context.content;
    inputs.find_recipe = [&](const std::string&) -> Result<OutputType> { return recipe.output.type; };
    inputs.section_target = [&](std::uint32_t ratio) -> Result<std::uint32_t> {
        auto target = batch_section_target(recipe, provider_type, overhead, ratio);
        if (!target)
            return fail(kBatchContextWindowMessage);
        return *target;
    };
    const auto checked = OSTREL_TRY(check_batch_retry(token, services.token_key, inputs));

    std::optional<nlohmann::ordered_json> response_format;
    // Only the local provider gets a response format. Dumping and parsing it again turns it into
    // the ordered JSON type that the jobs take.
    if (provider_type == ProviderType::Local) {
        if (auto format = response_format_for_output(recipe.output.type, std::nullopt))
            response_format = nlohmann::ordered_json::parse(format->dump());
    }
    auto provider = OSTREL_TRY(make_batch_provider(services, provider_type, request.auth_token));
    const SectionJobInputs job_inputs{services.registry, services.prompts, recipe.id,
                                             request.context,   token.shared_head, provider_type};
    // The jobs are all built before the first is called, so one that cannot be built ends the
    // retry without a model call.
    std::vector<SectionJob> jobs;
    for (std::uint32_t section_idx : token.failed)
        jobs.push_back(OSTREL_TRY(build_section_job(job_inputs, checked.sections[section_idx], response_format)));

    CancelRegistration registration = services.cancels.register_cancellation(request.execution_id);
    BatchEventSink sink(services.app, request.execution_id);
    // An answer that was cut off counts as failed here, whereas the playbook road accepts it.
    auto calls = run_section_call(std::move(jobs), *provider, sink, registration.stop_token(),
                                         CutOffAnswers::CountAsFailed);

    // The total covers the whole document, not just the sections called again.
    const auto total = static_cast<std::uint32_t>(checked.sections.size());
    std::vector<SectionResult> results;
    for (const auto& preserved : token.preserved)
        results.push_back({SectionOutcome::succeeded(preserved.raw), preserved.heading_path, preserved.index, total});
    for (auto& result : calls.results)
        results.push_back(std::move(result));
    // Kept answers were added first, so with four sections of which 1 failed the order is 0, 2, 3,
    // 1; sorting by index restores 0, 1, 2, 3 for the merge.
    std::stable_sort(results.begin(), results.end(),
                     [](const auto& left, const auto& right) { return left.index < right.index; });
    // Whether the run was cancelled is already recorded in calls.cancelled, so the flag can be
    // cleared before that is read. The merge below is not given a stop token.
    registration.clear();
    if (calls.cancelled)
        return cancelled_batch_result(recipe.output.type);

    const std::uint32_t budget = merge_input_budget(recipe, provider_type, overhead.context_window);
    auto merged = OSTREL_TRY(dispatch_batch_merge(*provider, results, services.prompts, recipe, budget, provider_type));

    // The new result is built on the old token's hash, target and shared block with the ratio from
    // the check, so a section that failed again can be retried on the same terms.
    return merged_batch_result(
        recipe, {recipe.id, token.content_hash, token.chunk_target, checked.token_ratio_permille, token.shared_head},
        results, std::move(merged), services.token_key);
}

} // namespace ostrel::batch

/*
 * Settles the provider, the document context and the recipe, then either hands over to the
 * playbook road or sizes the text, cuts it, calls the model for the sections and merges their
 * answers. The measured ratio, the section target and the rendered block are held until the end
 * because they go into the retry token. A cancel is looked for twice, after the optional digest
 * and after the section calls. The small result and provider helpers are declared for the other
 * roads too, so a change to them reaches beyond the ordinary run.
 */
#include "ostrels/batch/batch_run.hpp"

#include "database/database.hpp"
#include "filesystem/document_hash.hpp"
#include "ostrels/batch/batch_roads.hpp"
#include "ostrels/batch/batch_steps.hpp"
#include "ostrels/batch/chunker.hpp"
#include "ostrels/batch/orchestrator.hpp"
#include "ostrels/batch/retry_token_mac.hpp"
#include "ostrels/batch/section_jobs.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "ostrels/output_schema.hpp"
#include "ostrels/run/run_context.hpp"
#include "ostrels/run/token_ratio.hpp"
#include "providers/provider_factory.hpp"
#include "runtime/cancel_registry.hpp"
#include "util/log.hpp"
#include "util/white_space.hpp"

namespace ostrel::batch {

using providers::ProviderType;

BatchRunResult cancelled_batch_result(OutputType output_type)
{
    BatchRunResult result;
    result.cancelled = true;
    result.output_type = output_type;
    return result;
}

BatchRunResult merged_batch_result(const Ostrel& recipe, const RetryTokenParts& parts,
                                   const std::vector<SectionResult>& results, MergeOutcome merged,
                                   const RetryTokenKey& token_key)
{
    BatchRunResult result;
    // The token is built before the moves below, since it reads the list of failed sections that
    // is then moved into the result. It is signed only once all its fields are filled.
    result.retry = build_retry_state(parts, results, merged.failed_sections);
    if (result.retry)
        sign_retry_state(*result.retry, token_key);
    result.content = std::move(merged.content);
    result.failed_sections = std::move(merged.failed_sections);
    result.cut_off = merged.cut_off;
    result.output_type = recipe.output.type;
    return result;
}

// Uses the enum's numeric value as the index, so the names must stand in the order of the
// enumerators.
std::string mode_text(ExecutionMode mode) { return std::string(kExecutionModeNames[static_cast<std::size_t>(mode)]); }

Result<std::shared_ptr<providers::LLMProvider>> make_batch_provider(const BatchServices& services, ProviderType provider,
                                                                    const std::optional<std::string>& auth_token)
{
    return providers::create_provider(provider, auth_token, &services.db, services.app);
}

Result<BatchRunResult> run_batch(const BatchServices& services, BatchRunRequest request)
{
    const ProviderType provider_type = OSTREL_TRY(resolve_provider(request.provider));
    // Must come before `content` is read below: the cut and the token's hash have to rest on the
    // same settled text.
    resolve_document_context(services.db, request.context);
    const Ostrel recipe = OSTREL_TRY(services.registry.find_ostrel(request.ostrel_id));
    if (recipe.output.type == OutputType::PlaybookVerdicts)
        return run_playbook_batch(services, request, recipe, provider_type);

    const std::string& text = request.context.content;
    const std::uint32_t ratio = measure_token_ratio(services.app, provider_type, text);
    // Used twice: for the section target here, and for the context window of the merge budget
    // after the calls.
    const PromptOverhead overhead =
        estimate_ostrel_overhead(services.app, services.db, services.registry, request.ostrel_id, provider_type);
    const auto target = batch_section_target(recipe, provider_type, overhead, ratio);
    if (!target)
        return fail(kBatchContextWindowMessage);
    // Gives at least one section even for an empty text, so `jobs` is not empty below.
    auto sections = chunk_document_sections(text, *target);
    std::optional<nlohmann::ordered_json> response_format;
    if (provider_type == ProviderType::Local) {
        // The recipe's schema is not passed for the section calls; the local json merge is where
        // it is applied.
        if (auto format = response_format_for_output(recipe.output.type, std::nullopt))
            response_format = nlohmann::ordered_json::parse(format->dump());
    }

    auto provider = OSTREL_TRY(make_batch_provider(services, provider_type, request.auth_token));
    CancelRegistration registration = services.cancels.register_cancellation(request.execution_id);

    std::optional<std::string> digest;
    if (recipe.batch && recipe.batch->shared_context == SharedContext::Definitions) {
        const std::string material = pick_definition_sections(sections, *target);
        if (!trim_white_space(material).empty())
            digest = extract_shared_context(*provider, services.prompts, recipe, material, registration.stop_token());
    }
    // A cancelled Pass 0 returns no digest, just as a failed one does. This check tells the two
    // apart, so that a cancelled run does not go on without its digest.
    if (registration.is_cancel_requested())
        return cancelled_batch_result(recipe.output.type);

    std::optional<std::string> block;
    if (digest) {
        if (auto rendered = render_shared_context_block(services.prompts, *digest))
            block = std::move(*rendered);
        else
            log::get("ostrel_lib::commands::ostrels")
                ->warn("[batch] shared-context block render failed; continuing without it: {}", rendered.error().message());
    }

    const SectionJobInputs inputs{services.registry, services.prompts, request.ostrel_id,
                                         request.context,   block,            provider_type};
    std::vector<SectionJob> jobs;
    jobs.reserve(sections.size());
    // One job per section in document order; the first that cannot be built ends the run with its
    // error, before any section is called.
    for (const auto& section : sections)
        jobs.push_back(OSTREL_TRY(build_section_job(inputs, section, response_format)));

    BatchEventSink sink(services.app, request.execution_id);
    auto calls = run_section_call(std::move(jobs), *provider, sink, registration.stop_token(),
                                         CutOffAnswers::CountAsFailed);
    registration.clear();
    // Reads what the calls recorded, not the registration, so it still holds after the clearing
    // above.
    if (calls.cancelled)
        return cancelled_batch_result(recipe.output.type);

    const std::uint32_t budget = merge_input_budget(recipe, provider_type, overhead.context_window);
    auto merged = OSTREL_TRY(
        dispatch_batch_merge(*provider, calls.results, services.prompts, recipe, budget, provider_type));

    // Target and ratio are neighbours of the same type in RetryTokenParts, so swapping them would
    // still compile. The last value is the rendered block, not the bare digest.
    return merged_batch_result(recipe, {recipe.id, compute_content_hash(text), *target, ratio, block}, calls.results,
                               std::move(merged), services.token_key);
}

} // namespace ostrel::batch

// The Playbook Check road of a batch run and of its retry: the approved playbook, its run plan,
// one call per section and position group, and the verdicts of reduce_playbook.

#include "database/database.hpp"
#include "filesystem/document_hash.hpp"
#include "ostrels/batch/batch_roads.hpp"
#include "ostrels/batch/batch_steps.hpp"
#include "ostrels/batch/chunker.hpp"
#include "ostrels/batch/orchestrator.hpp"
#include "ostrels/batch/playbook_reduce.hpp"
#include "ostrels/batch/retry_checks.hpp"
#include "ostrels/batch/retry_token_mac.hpp"
#include "ostrels/batch/section_jobs.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "ostrels/run/token_ratio.hpp"
#include "playbook/run_plan.hpp"
#include "runtime/cancel_registry.hpp"
#include "trust/playbook_loader.hpp"
#include "util/log.hpp"
#include "util/white_space.hpp"

namespace ostrel::batch {
namespace {

using providers::ProviderType;

auto playbook_run_logger() { return log::get("ostrel_lib::commands::playbook_batch"); }

// The verdicts of the calls' records (kept records first on a retry), the per-section results
// and, when sections failed, the token with its playbook part.
BatchRunResult playbook_result(const BatchServices& services, const playbook::RunPlan& plan,
                                      const PlaybookMergeResult& merged, const std::vector<BatchSection>& sections,
                                      const std::vector<PlaybookCallRecord>& records, const RetryTokenParts& parts,
                                      PlaybookRetry playbook_part)
{
    // Shared by the first run and the retry, which differ only in the records and token parts they
    // pass in.
    BatchRunResult result;
    result.output_type = OutputType::PlaybookVerdicts;
    result.content = merged.content;
    result.failed_sections = merged.failed_sections;
    const auto section_results = playbook_section_results(sections, records, plan);
    result.retry = build_retry_state(parts, section_results, merged.failed_sections);
    if (result.retry) {
        // The playbook part goes in before the signing, so that the signature is made over the
        // token in its final form.
        result.retry->playbook = std::move(playbook_part);
        sign_retry_state(*result.retry, services.token_key);
    }
    return result;
}

} // namespace

// Works from cheap to costly: the playbook is loaded, the section size worked out and the text cut
// before any section is called. The cancel flag is looked at between the stages, and a cancelled
// run returns without verdicts.
Result<BatchRunResult> run_playbook_batch(const BatchServices& services, BatchRunRequest& request,
                                                 const Ostrel& recipe, ProviderType provider_type)
{
    const auto& path = request.context.playbook_path;
    // A path of nothing but white space is refused like a missing one, before anything is loaded.
    if (!path || trim_white_space(*path).empty())
        return fail("Choose a playbook to run Playbook Check.");
    const playbook::LoadedPlaybook loaded = OSTREL_TRY(trust::load_approved_playbook(*path, services.trust));

    const std::string& text = request.context.content;
    // The ratio is measured on this very document and later put into the retry token, so a retry
    // can work from the run's own figure.
    const std::uint32_t ratio = measure_token_ratio(services.app, provider_type, text);
    const PromptOverhead overhead =
        estimate_ostrel_overhead(services.app, services.db, services.registry, request.ostrel_id, provider_type);

    auto provider = OSTREL_TRY(make_batch_provider(services, provider_type, request.auth_token));
    // Every way out from here clears the flag: the registration's destructor does.
    CancelRegistration registration = services.cancels.register_cancellation(request.execution_id);

    // The plan comes before the section size because its own sizes enter into the calculation:
    // what the playbook's positions take up is not there for document text.
    const playbook::RunPlan plan = playbook::build_run_plan(loaded, provider_type);
    const auto target = compute_chunk_target(recipe, provider_type, overhead, ratio, run_plan_sizes(plan));
    if (!target)
        return fail(kPlaybookContextWindowMessage);
    const auto sections = chunk_document_sections(text, *target);
    // Last look at the flag before the shared-context step, which may call the model.
    if (registration.is_cancel_requested())
        return cancelled_batch_result(OutputType::PlaybookVerdicts);

    std::optional<std::string> digest;
    // Shared definitions help only when the text was split: a single section already holds
    // everything, so no extra call is made for it.
    if (sections.size() >= 2 && recipe.batch && recipe.batch->shared_context == SharedContext::Definitions) {
        const std::string material = pick_definition_sections(sections, *target);
        // Blank material would buy a model call with nothing to read, so the digest stays empty
        // and the run goes on without a block.
        if (!trim_white_space(material).empty())
            digest = extract_shared_context(*provider, services.prompts, recipe, material, registration.stop_token());
    }
    // An empty digest does not tell a cancelled extraction from one that found nothing, so the
    // flag itself is asked again.
    if (registration.is_cancel_requested())
        return cancelled_batch_result(OutputType::PlaybookVerdicts);

    std::optional<std::string> block;
    if (digest) {
        // A block that cannot be rendered costs the sections their shared context but does not end
        // the run.
        if (auto rendered = render_shared_context_block(services.prompts, *digest))
            block = std::move(*rendered);
        else
            playbook_run_logger()->warn("[playbook] shared-context block render failed: {}", rendered.error().message());
    }

    // The first run asks for all sections by number, so three sections give 0, 1, 2. The retry
    // passes the token's failed numbers to the same builder instead.
    std::vector<std::uint32_t> all_sections(sections.size());
    for (std::uint32_t idx = 0; idx < sections.size(); ++idx)
        all_sections[idx] = idx;
    const SectionJobInputs inputs{services.registry, services.prompts, request.ostrel_id,
                                         request.context,   block,            provider_type};
    auto jobs = OSTREL_TRY(
        build_playbook_map_jobs(inputs, sections, all_sections, plan, mode_text(recipe.params.mode)));

    BatchEventSink sink(services.app, request.execution_id);
    // Only jobs.jobs is moved away; jobs.pairs stays behind and is needed below to match each
    // result to its section and position group. Unlike the general retry road, answers that were
    // cut off are accepted here.
    auto calls = run_section_call(std::move(jobs.jobs), *provider, sink, registration.stop_token(),
                                         CutOffAnswers::Accept);
    if (calls.cancelled)
        return cancelled_batch_result(OutputType::PlaybookVerdicts);

    const std::string document_hash = compute_content_hash(text);
    const auto records = playbook_call_records(plan, calls.results, jobs.pairs);
    const auto merged = OSTREL_TRY(reduce_playbook(plan, document_hash, records));
    // Target, ratio and shared block go into the retry token, so that a retry can cut the same
    // sections and reuse the block without extracting it again.
    return playbook_result(services, plan, merged, sections, records, {recipe.id, document_hash, *target, ratio, block},
                           PlaybookRetry{plan.path, plan.hash, playbook::max_group_size(plan)});
}

// Reached from retry_batch once the token's signature has held, the provider is resolved and the
// document is in the context. The playbook is loaded afresh, and only the failed sections are
// called.
Result<BatchRunResult> retry_playbook_batch(const BatchServices& services, BatchRetryRequest& request,
                                                   const Ostrel& recipe, ProviderType provider_type)
{
    const BatchRetryState& token = request.token;
    const PromptOverhead overhead =
        estimate_ostrel_overhead(services.app, services.db, services.registry, recipe.id, provider_type);
    auto provider = OSTREL_TRY(make_batch_provider(services, provider_type, request.auth_token));
    // Registered before the checks, cleared on every refusal by the registration's destructor.
    CancelRegistration registration = services.cancels.register_cancellation(request.execution_id);

    // Filled by the load_approved_playbook callback while check_batch_retry runs. The group-size
    // and section-target callbacks dereference it, so the loader has to be called before either of
    // them.
    std::optional<playbook::RunPlan> plan;
    RetryInputs inputs;
    inputs.document_text = request.context.content;
    // The recipe was already found from the token, so the id passed in is not looked up again.
    inputs.find_recipe = [&](const std::string&) -> Result<OutputType> { return recipe.output.type; };
    inputs.load_approved_playbook = [&](const std::string& path) -> Result<std::string> {
        auto loaded = OSTREL_TRY(trust::load_approved_playbook(path, services.trust));
        plan = playbook::build_run_plan(loaded, provider_type);
        return loaded.hash;
    };
    inputs.largest_group_size = [&] { return playbook::max_group_size(*plan); };
    // The ratio comes from the check, not from a new measurement here; the rest of the calculation
    // matches the first run's, which is what makes the two targets comparable.
    inputs.section_target = [&](std::uint32_t ratio) -> Result<std::uint32_t> {
        auto target = compute_chunk_target(recipe, provider_type, overhead, ratio, run_plan_sizes(*plan));
        if (!target)
            return fail(kPlaybookContextWindowMessage);
        return *target;
    };
    const auto checked = OSTREL_TRY(check_batch_retry(token, services.token_key, inputs));

    // The shared block comes from the token, so the repeated calls see the same context as the
    // first ones and no extraction call is made.
    const SectionJobInputs job_inputs{services.registry, services.prompts, recipe.id,
                                             request.context,   token.shared_head, provider_type};
    auto jobs = OSTREL_TRY(
        build_playbook_map_jobs(job_inputs, checked.sections, token.failed, *plan, mode_text(recipe.params.mode)));
    BatchEventSink sink(services.app, request.execution_id);
    auto calls = run_section_call(std::move(jobs.jobs), *provider, sink, registration.stop_token(),
                                         CutOffAnswers::Accept);
    if (calls.cancelled)
        return cancelled_batch_result(OutputType::PlaybookVerdicts);

    // With five sections of which 1 and 3 failed, the records of 0, 2 and 4 come first and those
    // of 1 and 3 follow. reduce_playbook needs both, since its verdicts cover the whole document.
    std::vector<PlaybookCallRecord> records;
    for (const auto& preserved : token.preserved)
        records.push_back(preserved_section_record(preserved, *plan));
    for (auto& record : playbook_call_records(*plan, calls.results, jobs.pairs))
        records.push_back(std::move(record));
    const auto merged = OSTREL_TRY(reduce_playbook(*plan, token.content_hash, records));
    // The token's hash, target, shared block and playbook part are carried over unchanged, so
    // sections that fail again yield a token that can be retried in turn.
    return playbook_result(services, *plan, merged, checked.sections, records,
                           {recipe.id, token.content_hash, token.chunk_target, checked.token_ratio_permille,
                            token.shared_head},
                           *token.playbook);
}

} // namespace ostrel::batch

#include "ostrels/run/render_for_run.hpp"

#include "ostrels/ostrel_registry.hpp"
#include "ostrels/run/run_context.hpp"
#include "ostrels/run/run_sizing.hpp"
#include "util/log.hpp"

namespace ostrel {

namespace {

auto logger() { return log::get("ostrel_lib::commands::ostrels"); }

// One whole call on the content, sized as a single step at a ratio of 1000: the content is not
// tokenised for this guard.
Result<void> check_fits_one_call(App& app, Database& db, const OstrelRegistry& registry, const Ostrel& recipe,
                                 const ExecutionContext& context, providers::ProviderType provider)
{
    const PromptOverhead overhead = estimate_ostrel_overhead(app, db, registry, recipe.id, provider);
    const BatchEstimate plan = plan_batch(recipe, context.content.size(), provider, 1, overhead, 1000);
    if (plan.will_batch && !plan.execution_available)
        return fail("This document (~", plan.est_tokens,
                    " tokens) needs a larger local context window than is currently available. Increase it in "
                    "Settings \u2192 AI \u2192 Context Window, or run the Ostrel on a selection.");
    return ok();
}

} // namespace

Result<RenderedOstrel> render_ostrel_for_run(App& app, Database& db, const OstrelRegistry& registry, std::string_view id,
                                             ExecutionContext context, std::string_view provider_text)
{
    // A missing recipe is not refused here: the render below says so, after the context is done.
    if (auto recipe = registry.find_ostrel(id); recipe && recipe->output.type == OutputType::PlaybookVerdicts)
        return fail("Playbook Check runs only through its own launch window, on the whole document.");

    // An unknown provider text only skips the guard: the page's own call decides what runs.
    if (auto provider = resolve_provider(provider_text))
        if (auto recipe = registry.find_ostrel(id))
            OSTREL_TRY_VOID(check_fits_one_call(app, db, registry, *recipe, context, *provider));

    resolve_document_context(db, context);
    auto rendered = registry.render(id, std::move(context), RenderErrors::WithCauses);
    if (!rendered)
        logger()->error("render_ostrel({}) failed: {}", id, rendered.error().message());
    return rendered;
}

} // namespace ostrel

/*
 * Connects the page to the code for a single recipe run: rendering, estimating, checking and
 * previewing a template, and having a model draft one. The handlers unpack their arguments one by
 * one, and the first that is missing or does not decode ends the command before the actual work
 * begins. Here only the estimate is handed to the blocking pool.
 */
#include "commands/ostrel_run.hpp"

#include "database/database.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "ostrels/run/render_for_run.hpp"
#include "ostrels/run/run_estimate.hpp"
#include "ostrels/run/template_generation.hpp"
#include "prompts/prompt_registry.hpp"
#include "providers/provider_decode.hpp"

namespace ostrel {

void bind_ostrel_run_commands(CommandHandlers& handlers)
{
    handlers.bind("render_ostrel", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto registry = OSTREL_TRY(call.require<OstrelRegistry>("registry"));
        auto id = OSTREL_TRY(call.arg<std::string>("id"));
        auto context = OSTREL_TRY(call.arg<ExecutionContext>("context"));
        auto provider = OSTREL_TRY(call.arg<std::string>("provider"));
        // The context is moved in because this is its last use. The inner OSTREL_TRY ends the
        // command on a render error, so to_json only ever sees a finished result.
        return to_json(OSTREL_TRY(render_ostrel_for_run(call.app(), *db, *registry, id, std::move(context), provider)));
    });

    // The token ratio and the playbook file are waited for on the blocking pool.
    handlers.bind("estimate_ostrel_execution", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto registry = OSTREL_TRY(call.require<OstrelRegistry>("registry"));
        RunEstimateRequest request;
        request.ostrel_id = OSTREL_TRY(call.arg<std::string>("ostrelId"));
        request.content_bytes = OSTREL_TRY(call.arg<std::uint64_t>("contentBytes"));
        request.provider = OSTREL_TRY(call.arg<std::string>("provider"));
        request.steps_count = OSTREL_TRY(call.arg<std::uint64_t>("stepsCount"));
        // The sample and the playbook path may be left out. They stay optional in the request, so
        // the estimate can tell a missing value from an empty text.
        request.content_sample = OSTREL_TRY(call.optional_arg<std::string>("contentSample"));
        request.playbook_path = OSTREL_TRY(call.optional_arg<std::string>("playbookPath"));
        App& app = call.app();
        // The task captures `request` and the service handles by reference. That holds because the
        // handler waits for the estimate here; a task that outlived this call would use destroyed
        // locals.
        auto estimate = OSTREL_TRY(app.runtime().run_blocking(
            [&] { return estimate_ostrel_execution(app, *db, *registry, request); }));
        return estimate_result(estimate);
    });

    handlers.bind("validate_ostrel_template", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        // The syntax check uses the registry's own template engine, so a template is judged by the
        // engine that belongs to the recipes and not by a separate one.
        auto registry = OSTREL_TRY(call.require<OstrelRegistry>("registry"));
        auto text = OSTREL_TRY(call.arg<std::string>("template"));
        // The engine's own message stays out of the answer.
        if (!validate_template_syntax(registry->template_engine(), text))
            return fail("Template validation failed");
        // The command answers true or fails, and never answers false, so a caller has to treat the
        // error as the sign of an invalid template.
        return true;
    });

    handlers.bind("preview_ostrel", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto registry = OSTREL_TRY(call.require<OstrelRegistry>("registry"));
        // The template comes as text and no recipe id is asked for, so an edit can be previewed
        // before it is saved.
        auto text = OSTREL_TRY(call.arg<std::string>("template"));
        auto context = OSTREL_TRY(call.arg<ExecutionContext>("context"));
        return OSTREL_TRY(registry->preview_ostrel_template(text, std::move(context)));
    });

    handlers.bind("generate_ostrel_template", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto prompts = OSTREL_TRY(call.require<prompts::PromptRegistry>("prompts"));
        // Collected in full before the generation starts, so a bad argument ends the command
        // without a model call.
        TemplateDraftRequest request;
        // Decoded to a ProviderType at this point, so a value that does not decode fails as an
        // argument. The render and estimate commands pass the provider on as plain text.
        request.provider = OSTREL_TRY(call.arg<providers::ProviderType>("provider"));
        request.description = OSTREL_TRY(call.arg<std::string>("description"));
        request.output_type = OSTREL_TRY(call.arg<std::string>("outputType"));
        request.output_contract = OSTREL_TRY(call.arg<std::string>("outputContract"));
        request.variables = OSTREL_TRY(call.arg<std::vector<GenVariableSpec>>("variables"));
        request.context_tokens = OSTREL_TRY(call.arg<std::vector<std::string>>("contextTokens"));
        request.auth_token = OSTREL_TRY(call.optional_arg<std::string>("authToken"));
        return OSTREL_TRY(generate_ostrel_template(call.app(), db.get(), *prompts, request));
    });
}

} // namespace ostrel

#include "commands/ostrel_run.hpp"

#include "database/database.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "ostrels/run/render_for_run.hpp"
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
        return to_json(OSTREL_TRY(render_ostrel_for_run(call.app(), *db, *registry, id, std::move(context), provider)));
    });

    handlers.bind("validate_ostrel_template", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto registry = OSTREL_TRY(call.require<OstrelRegistry>("registry"));
        auto text = OSTREL_TRY(call.arg<std::string>("template"));
        // The engine's own message stays out of the answer.
        if (!validate_template_syntax(registry->template_engine(), text))
            return fail("Template validation failed");
        return true;
    });

    handlers.bind("preview_ostrel", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto registry = OSTREL_TRY(call.require<OstrelRegistry>("registry"));
        auto text = OSTREL_TRY(call.arg<std::string>("template"));
        auto context = OSTREL_TRY(call.arg<ExecutionContext>("context"));
        return OSTREL_TRY(registry->preview_ostrel_template(text, std::move(context)));
    });

    handlers.bind("generate_ostrel_template", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto prompts = OSTREL_TRY(call.require<prompts::PromptRegistry>("prompts"));
        TemplateDraftRequest request;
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

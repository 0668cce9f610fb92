#include "commands/llm.hpp"

#include "commands/cancel.hpp"
#include "database/database.hpp"
#include "ostrels/ostrel_read.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "ostrels/output_schema.hpp"
#include "providers/provider_decode.hpp"
#include "providers/provider_factory.hpp"
#include "providers/provider_json.hpp"
#include "runtime/runtime.hpp"

namespace ostrel {

namespace {

using providers::ProviderType;

// Neither command writes anything (no cost entry, no row); the provider lives for the one call,
// which waits on the blocking pool. A chat call sent with a "cancelKey" ends at a cancel_chat of
// that key.
Result<nlohmann::ordered_json> chat(CommandCall& call)
{
    auto db = OSTREL_TRY(call.require<Database>("db"));
    auto recipes = OSTREL_TRY(call.require<OstrelRegistry>("ostrels"));
    auto provider = OSTREL_TRY(call.arg<ProviderType>("provider"));
    auto request = OSTREL_TRY(call.arg<providers::CompletionRequest>("request"));
    auto output_type = OSTREL_TRY(call.optional_arg<OutputType>("outputType"));
    auto recipe_id = OSTREL_TRY(call.optional_arg<std::string>("wholeDocumentOstrelId"));
    auto auth_token = OSTREL_TRY(call.optional_arg<std::string>("authToken"));
    auto cancel = OSTREL_TRY(OptionalCancel::from_call(call));

    // The cloud takes the request as the page built it.
    if (provider == ProviderType::Local && output_type)
        request.options.response_format = local_response_format(*output_type, recipe_id, *recipes);
    auto model = OSTREL_TRY(providers::create_provider(provider, auth_token, db.get(), call.app()));
    auto answer = OSTREL_TRY(call.app().runtime().run_blocking(
        [&model, &request, stop = cancel.stop_token()] { return model->complete(std::move(request), stop); }));
    return providers::completion_response_json(answer);
}

Result<nlohmann::ordered_json> embed(CommandCall& call)
{
    auto provider = OSTREL_TRY(call.arg<ProviderType>("provider"));
    auto request = OSTREL_TRY(call.arg<providers::EmbeddingRequest>("request"));
    // No token is passed, so the cloud is refused here already; the local engine refuses itself:
    // embeddings come from the embedding server, for the indexing.
    auto model = OSTREL_TRY(providers::create_provider(provider, std::nullopt, nullptr, call.app()));
    auto result = OSTREL_TRY(call.app().runtime().run_blocking(
        [&model, &request] { return model->embed(std::move(request), std::stop_token()); }));
    return providers::embed_result_json(result);
}

} // namespace

std::optional<nlohmann::ordered_json> local_response_format(OutputType type, const std::optional<std::string>& recipe_id,
                                                            const OstrelRegistry& registry)
{
    std::optional<nlohmann::json> format = response_format_for_output(type, std::nullopt);
    if (recipe_id) {
        if (auto recipe = registry.find_ostrel(*recipe_id); recipe && recipe->output.type == type)
            format = response_format_with_missing_clauses(recipe->output);
    }
    if (!format)
        return std::nullopt;
    return nlohmann::ordered_json::parse(format->dump());
}

void bind_llm_commands(CommandHandlers& handlers)
{
    handlers.bind("chat", chat);
    handlers.bind("embed", embed);
}

} // namespace ostrel

/*
 * Registers one handler that decodes the provider, the input and an optional token, then generates
 * the text and answers with it. The call can be stopped from outside through a stop token.
 */
#include "commands/inline_insert.hpp"

#include "commands/cancel.hpp"
#include "database/database.hpp"
#include "inline_insert/inline_insert.hpp"
#include "prompts/prompt_registry.hpp"
#include "providers/provider_decode.hpp"

namespace ostrel {

void bind_inline_insert_commands(CommandHandlers& handlers)
{
    handlers.bind("generate_inline_insert", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto prompts = OSTREL_TRY(call.require<prompts::PromptRegistry>("prompts"));
        auto provider = OSTREL_TRY(call.arg<providers::ProviderType>("provider"));
        auto input = OSTREL_TRY(call.arg<inline_insert::InlineInsertInput>("input"));
        auto auth_token = OSTREL_TRY(call.optional_arg<std::string>("authToken"));
        // Comes last, so a bad argument returns before it exists. It must stay a named local,
        // because it supplies the stop token for the whole generation.
        auto cancel = OSTREL_TRY(OptionalCancel::from_call(call));
        return nlohmann::ordered_json(OSTREL_TRY(inline_insert::generate_inline_insert(
            call.app(), *db, *prompts, provider, auth_token, input, cancel.stop_token())));
    });
}

} // namespace ostrel

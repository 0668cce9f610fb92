/*
 * Binds remediate_fragment, which gathers the database, the prompts, the provider and the input,
 * passes them with a stop token to suggest_remediations, and returns the result as JSON.
 */
#include "commands/playbook.hpp"

#include "commands/cancel.hpp"
#include "database/database.hpp"
#include "playbook/remediation.hpp"
#include "prompts/prompt_registry.hpp"
#include "providers/provider_decode.hpp"

namespace ostrel {

void bind_remediation_commands(CommandHandlers& handlers)
{
    handlers.bind("remediate_fragment", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto prompts = OSTREL_TRY(call.require<prompts::PromptRegistry>("prompts"));
        auto provider = OSTREL_TRY(call.arg<providers::ProviderType>("provider"));
        auto input = OSTREL_TRY(call.arg<playbook::RemediationInput>("input"));
        // A missing authToken is no error here; the empty optional is passed on to
        // suggest_remediations.
        auto auth_token = OSTREL_TRY(call.optional_arg<std::string>("authToken"));
        auto cancel = OSTREL_TRY(OptionalCancel::from_call(call));
        return playbook::to_json(OSTREL_TRY(
            playbook::suggest_remediations(call.app(), *db, *prompts, provider, auth_token, input, cancel.stop_token())));
    });
}

} // namespace ostrel

/*
 * Starts a document's memory by handing its path, provider and optional token to the bootstrap,
 * and answers the outcome as JSON. Services and arguments are gathered first, so one that is
 * missing ends the command before the bootstrap begins.
 */
#include "commands/document_memory.hpp"

#include "database/database.hpp"
#include "filesystem/write_guard.hpp"
#include "memory_bootstrap/memory_bootstrap.hpp"
#include "prompts/prompt_registry.hpp"
#include "providers/provider_decode.hpp"
#include "settings/ostrel_config.hpp"

namespace ostrel {

void bind_document_memory_commands(CommandHandlers& handlers)
{
    handlers.bind("bootstrap_document_memory", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto prompts = OSTREL_TRY(call.require<prompts::PromptRegistry>("prompts"));
        // Required for its presence only: the value is not kept, but the command fails without it.
        OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        auto path = OSTREL_TRY(call.arg<std::string>("path"));
        auto provider = OSTREL_TRY(call.arg<providers::ProviderType>("provider"));
        auto auth_token = OSTREL_TRY(call.optional_arg<std::string>("authToken"));

        document_memory::MemoryBootstrapOptions options;
        // A registered ClassificationTimeLimit replaces the limit; otherwise the default of the
        // options stands.
        if (auto limit = call.app().services().try_get<document_memory::ClassificationTimeLimit>())
            options.time_limit = limit->value;
        const document_memory::MemoryBootstrapServices services{call.app(), *db, *prompts, *guard};
        return to_json(OSTREL_TRY(document_memory::bootstrap_document_memory({path, provider, auth_token}, services, options)));
    });
}

} // namespace ostrel

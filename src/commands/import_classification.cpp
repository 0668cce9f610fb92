/*
 * Registers one handler that collects the services and arguments of a classification run, hands
 * them over together and answers with null. The outcome lies in the run's effects, so the caller
 * learns from the answer only whether it failed.
 */
#include "commands/import_classification.hpp"

#include "filesystem/write_guard.hpp"
#include "memory_bootstrap/import_classification.hpp"
#include "memory_bootstrap/memory_bootstrap.hpp"
#include "prompts/prompt_registry.hpp"
#include "settings/ostrel_config.hpp"

namespace ostrel {

void bind_import_classification_commands(CommandHandlers& handlers)
{
    handlers.bind("classify_imported_document", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto prompts = OSTREL_TRY(call.require<prompts::PromptRegistry>("prompts"));
        // Only the presence of this service matters here: the value is dropped, and the command
        // fails if it is not registered.
        OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        auto path = OSTREL_TRY(call.arg<std::string>("path"));
        auto auth_token = OSTREL_TRY(call.optional_arg<std::string>("authToken"));

        document_memory::ImportClassificationOptions options;
        // A test's shorter limit of the classification calls (none is registered at start-up).
        if (auto limit = call.app().services().try_get<document_memory::ClassificationTimeLimit>())
            options.time_limit = limit->value;
        // Built from the dereferenced handles above, which are locals and so outlive the run.
        const document_memory::ImportClassificationServices services{call.app(), *prompts, *guard};
        OSTREL_TRY_VOID(document_memory::classify_imported_document(path, auth_token, services, options));
        // A default-constructed JSON value is null.
        return nlohmann::ordered_json();
    });
}

} // namespace ostrel

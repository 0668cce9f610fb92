#include "commands/playbook.hpp"

#include "trust/playbook_loader.hpp"
#include "trust/trust_registry.hpp"

namespace ostrel {

void bind_playbook_commands(CommandHandlers& handlers)
{
    // The file is read and trust.yaml written on the blocking pool; the page gets null or the sentence.
    handlers.bind("playbook_approve", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto trust = OSTREL_TRY(call.require<trust::TrustRegistry>("registry"));
        auto path = OSTREL_TRY(call.arg<std::string>("path"));
        auto expected_hash = OSTREL_TRY(call.arg<std::string>("expectedHash"));
        OSTREL_TRY_VOID(call.app().runtime().run_blocking(
            [&] { return trust::approve_playbook_file(path, expected_hash, *trust); }));
        return nullptr;
    });
}

} // namespace ostrel

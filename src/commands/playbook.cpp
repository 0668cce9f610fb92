#include "commands/playbook.hpp"

#include <string_view>

#include "commands/own_files.hpp"
#include "runtime/blocking_join.hpp"
#include "trust/playbook_inspection.hpp"
#include "trust/playbook_loader.hpp"
#include "trust/trust_registry.hpp"

namespace ostrel {

namespace {

// Runs a body on the blocking pool; a body that does not complete (it threw) is the one sentence.
template <class Body>
auto on_blocking_pool(CommandCall& call, Body&& body) -> std::invoke_result_t<Body>
{
    return run_blocking_or(call.app().runtime(), std::forward<Body>(body),
                           [](std::string_view) { return fail("The playbook could not be read."); });
}

} // namespace

void bind_playbook_commands(CommandHandlers& handlers)
{
    // Each body reads the file (and the approval writes trust.yaml and a snapshot) on the blocking
    // pool; the page gets the record, null, or the sentence. None reads (or copies into the trust
    // registry) one of the system's own files.
    handlers.bind("playbook_inspect", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto trust = OSTREL_TRY(call.require<trust::TrustRegistry>("registry"));
        auto path = OSTREL_TRY(call.arg<std::string>("path"));
        OSTREL_TRY_VOID(refuse_own_file(call, path));
        return to_json(OSTREL_TRY(on_blocking_pool(call, [&] { return trust::inspect_playbook(path, *trust); })));
    });
    handlers.bind("playbook_approve", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto trust = OSTREL_TRY(call.require<trust::TrustRegistry>("registry"));
        auto path = OSTREL_TRY(call.arg<std::string>("path"));
        auto expected_hash = OSTREL_TRY(call.arg<std::string>("expectedHash"));
        OSTREL_TRY_VOID(refuse_own_file(call, path));
        OSTREL_TRY_VOID(
            on_blocking_pool(call, [&] { return trust::approve_playbook_file(path, expected_hash, *trust); }));
        return nullptr;
    });
    handlers.bind("playbook_position", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto path = OSTREL_TRY(call.arg<std::string>("path"));
        auto position_id = OSTREL_TRY(call.arg<std::string>("positionId"));
        auto expected_hash = OSTREL_TRY(call.arg<std::string>("expectedHash"));
        OSTREL_TRY_VOID(refuse_own_file(call, path));
        return to_json(OSTREL_TRY(on_blocking_pool(
            call, [&] { return trust::find_playbook_position(path, position_id, expected_hash); })));
    });
}

} // namespace ostrel

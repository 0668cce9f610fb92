/*
 * Binds the commands that read, add, remove, clear and confirm the playbook exceptions of a
 * document. The order is fixed: services and arguments first, then the path check, then the trust
 * operation through run_operation, so a refused path never reaches the file work. Commands that
 * change the document ask the write guard, while reading and confirming use the local
 * refuse_own_file. The view an operation returns goes back to the page as JSON.
 */
#include "commands/playbook.hpp"

#include <string_view>

#include "filesystem/protected_paths.hpp"
#include "filesystem/write_guard.hpp"
#include "runtime/blocking_join.hpp"
#include "settings/ostrel_config.hpp"
#include "trust/document_exceptions.hpp"

namespace ostrel {

namespace {

using trust::DocumentExceptions;

// Runs an operation on the blocking pool; one that does not complete (it threw) is the sentence.
template <class Operation>
Result<nlohmann::ordered_json> run_operation(CommandCall& call, Operation&& operation)
{
    // The operations capture the handler's locals by reference, so the result has to be in hand
    // here before the handler returns.
    auto view = OSTREL_TRY(run_blocking_or(call.app().runtime(), std::forward<Operation>(operation),
                                           [](std::string_view) { return fail("The document could not be read."); }));
    return to_json(std::move(view));
}

// Read and confirm change no document, but must not show the system's own files either.
Result<void> refuse_own_file(CommandCall& call, const OstrelConfig& config, const std::string& path)
{
    // The places come from the config and not from the write guard, unlike in
    // commands/own_files.hpp, so reading and confirming do not need the guard service.
    ProtectedPlaces places{config.app_data_dir(), std::nullopt};
    // With a config folder of /home/u/.config the secrets folder is /home/u/.config/ostrel.
    // Without a config folder, secrets_dir stays empty and just the data folder is handed to the
    // check.
    if (auto config_dir = call.app().config_dir())
        places.secrets_dir = *config_dir / "ostrel";
    if (is_protected_app_path(places, std::filesystem::path(path)))
        return fail("This file belongs to Ostrel and can't be opened as a document.");
    return ok();
}

// A test may register one to stand in for an editor saving the document mid-change.
const trust::ExceptionWriteHook* write_hook(CommandCall& call, std::shared_ptr<trust::ExceptionWriteHook>& holder)
{
    // The returned raw pointer relies on the share kept in holder, so the caller's holder must
    // outlive the operation. With no hook registered the result is null.
    holder = call.app().services().try_get<trust::ExceptionWriteHook>();
    return holder.get();
}

} // namespace

void bind_playbook_exception_commands(CommandHandlers& handlers)
{
    handlers.bind("playbook_exceptions_read", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto trust = OSTREL_TRY(call.require<trust::TrustRegistry>("registry"));
        auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        auto path = OSTREL_TRY(call.arg<std::string>("path"));
        OSTREL_TRY_VOID(refuse_own_file(call, *config, path));
        return run_operation(call, [&] { return trust::read_playbook_exceptions(path, *trust); });
    });
    handlers.bind("playbook_exception_add", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto trust = OSTREL_TRY(call.require<trust::TrustRegistry>("registry"));
        // Fetched for its failure alone: without the config service the command ends here, though
        // the value is not used.
        OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        auto path = OSTREL_TRY(call.arg<std::string>("path"));
        auto exception = OSTREL_TRY(call.arg<trust::NewException>("exception"));
        // Checked before the operation starts, so a refused path ends with the guard's error and
        // the document is left as it was.
        OSTREL_TRY_VOID(guard->check_write_allowed(std::filesystem::path(path)));
        // Declared outside the lambda so that it still holds the hook while the operation uses the
        // raw pointer taken from it.
        std::shared_ptr<trust::ExceptionWriteHook> hook;
        return run_operation(
            call, [&] { return trust::add_playbook_exception(path, exception, *trust, write_hook(call, hook)); });
    });
    handlers.bind("playbook_exception_remove", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto trust = OSTREL_TRY(call.require<trust::TrustRegistry>("registry"));
        OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        auto path = OSTREL_TRY(call.arg<std::string>("path"));
        auto key = OSTREL_TRY(call.arg<trust::ExceptionKey>("exception"));
        OSTREL_TRY_VOID(guard->check_write_allowed(std::filesystem::path(path)));
        std::shared_ptr<trust::ExceptionWriteHook> hook;
        return run_operation(
            call, [&] { return trust::remove_playbook_exception(path, key, *trust, write_hook(call, hook)); });
    });
    handlers.bind("playbook_exceptions_clear", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto trust = OSTREL_TRY(call.require<trust::TrustRegistry>("registry"));
        OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        auto path = OSTREL_TRY(call.arg<std::string>("path"));
        OSTREL_TRY_VOID(guard->check_write_allowed(std::filesystem::path(path)));
        std::shared_ptr<trust::ExceptionWriteHook> hook;
        return run_operation(
            call, [&] { return trust::clear_playbook_exceptions(path, *trust, write_hook(call, hook)); });
    });
    handlers.bind("playbook_exceptions_confirm", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto trust = OSTREL_TRY(call.require<trust::TrustRegistry>("registry"));
        auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        auto path = OSTREL_TRY(call.arg<std::string>("path"));
        // The hash is passed on as the page sent it; this handler compares nothing.
        auto expected_hash = OSTREL_TRY(call.arg<std::string>("expectedHash"));
        OSTREL_TRY_VOID(refuse_own_file(call, *config, path));
        return run_operation(call, [&] { return trust::confirm_playbook_exceptions(path, expected_hash, *trust); });
    });
}

} // namespace ostrel

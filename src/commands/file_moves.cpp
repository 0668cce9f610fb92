/*
 * Carries out the page's requests to rename, move, trash, import, list and reveal files and
 * folders. Two templates build the handlers for operations with the same parameters, and the rest
 * are written out one by one. Operations that change files are given the write guard, while the
 * scans and the reveal command refuse the system's own paths in the handler first. Nothing is kept
 * here between calls.
 */
#include "commands/file_moves.hpp"

#include <string>

#include "commands/own_files.hpp"
#include "database/database.hpp"
#include "document_files/moves/external_files.hpp"
#include "document_files/moves/file_moves.hpp"
#include "document_files/moves/reveal_in_file_manager.hpp"
#include "document_files/moves/root_scans.hpp"
#include "filesystem/write_guard.hpp"
#include "settings/ostrel_config.hpp"
#include "shell/test_hooks.hpp"

namespace ostrel {

namespace {

using json = nlohmann::ordered_json;

// The three commands that move a path from `from` to `to` under the same services.
template <class Operation>
CommandHandler from_to_command(Operation operation)
{
    // `operation` is captured by value because the handler is called long after from_to_command
    // has returned; a reference to the parameter would dangle by then.
    return [operation](CommandCall& call) -> Result<json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        auto from = OSTREL_TRY(call.arg<std::string>("from"));
        auto to = OSTREL_TRY(call.arg<std::string>("to"));
        // `from` and `to` are both strings, so swapping them would still compile and reverse the
        // move.
        OSTREL_TRY_VOID(operation(*db, *config, *guard, from, to));
        return nullptr;
    };
}

// copy_external_file and move_external_file.
template <class Operation>
CommandHandler external_file_command(Operation operation)
{
    // Differs from from_to_command in two ways: it needs no database, and it answers with the
    // operation's result instead of null.
    return [operation](CommandCall& call) -> Result<json> {
        auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        auto source = OSTREL_TRY(call.arg<std::string>("sourcePath"));
        auto root = OSTREL_TRY(call.arg<std::string>("targetRoot"));
        auto folder = OSTREL_TRY(call.arg<std::string>("targetFolder"));
        return json(OSTREL_TRY(operation(*config, *guard, source, root, folder)));
    };
}

} // namespace

// Every command here is asynchronous and does its file and database work directly on the worker
// thread that runs it.
void bind_file_moves_commands(CommandHandlers& handlers)
{
    // An operation fits from_to_command only if it can be called with database, config, guard,
    // from and to, in that order. One that needs anything else gets its own lambda, as
    // move_to_trash does.
    handlers.bind("rename_file", from_to_command(file_moves::rename_file));
    handlers.bind("move_file", from_to_command(file_moves::move_file));
    handlers.bind("move_folder", from_to_command(file_moves::move_folder));

    handlers.bind("move_to_trash", [](CommandCall& call) -> Result<json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        auto path = OSTREL_TRY(call.arg<std::string>("path"));
        OSTREL_TRY_VOID(file_moves::move_to_trash(*db, *config, *guard, path));
        return nullptr;
    });

    // Needs only the database and the path: neither guard nor config is asked for, so the command
    // still works when those services are absent.
    handlers.bind("remove_from_index", [](CommandCall& call) -> Result<json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto file_path = OSTREL_TRY(call.arg<std::string>("filePath"));
        OSTREL_TRY_VOID(file_moves::remove_from_index(*db, file_path));
        return nullptr;
    });

    handlers.bind("create_folder", [](CommandCall& call) -> Result<json> {
        auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        auto root_path = OSTREL_TRY(call.arg<std::string>("rootPath"));
        auto relative_path = OSTREL_TRY(call.arg<std::string>("relativePath"));
        // Root and relative path are passed on separately, not joined here, and the operation's
        // result is returned to the page.
        return json(OSTREL_TRY(file_moves::create_folder(*config, *guard, root_path, relative_path)));
    });

    handlers.bind("copy_external_file", external_file_command(file_moves::copy_external_file));
    handlers.bind("move_external_file", external_file_command(file_moves::move_external_file));

    // A root's listing never shows the system's own folders, and a root inside one is not listed.
    handlers.bind("scan_files_for_root", [](CommandCall& call) -> Result<json> {
        auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        auto root_path = OSTREL_TRY(call.arg<std::string>("rootPath"));
        // Refuses a root that is itself one of the system's own paths. The own_folders argument
        // below covers the other case, own folders lying under an ordinary root, so both are
        // needed.
        OSTREL_TRY_VOID(refuse_own_file(call, root_path));
        const auto entries = OSTREL_TRY(file_moves::scan_files_for_root(*config, root_path, own_folders(call)));
        return json(file_moves::file_entries_to_json(entries));
    });

    handlers.bind("scan_directories_for_root", [](CommandCall& call) -> Result<json> {
        auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        auto root_path = OSTREL_TRY(call.arg<std::string>("rootPath"));
        OSTREL_TRY_VOID(refuse_own_file(call, root_path));
        // Takes the same two precautions as scan_files_for_root; a change to one of these scans
        // usually belongs in the other too.
        return json(OSTREL_TRY(file_moves::scan_directories_for_root(*config, root_path, own_folders(call))));
    });

    handlers.bind("reveal_in_finder", [](CommandCall& call) -> Result<json> {
        auto path = OSTREL_TRY(call.arg<std::string>("path"));
        // Must come before the next call, which acts outside this process by starting the file
        // manager and cannot be taken back.
        OSTREL_TRY_VOID(refuse_own_file(call, path));
        // `reveal_program` is read from the app's registered test hooks on each call, which lets a
        // test choose the program.
        OSTREL_TRY_VOID(file_moves::reveal_in_file_manager(path, registered_test_hooks(call.app()).reveal_program));
        return nullptr;
    });
}

} // namespace ostrel

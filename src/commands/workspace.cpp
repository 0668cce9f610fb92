#include "commands/workspace.hpp"

#include "database/database.hpp"
#include "shell/file_dialogs.hpp"
#include "documents/root_services.hpp"
#include "documents/workspace_root_operations.hpp"
#include "documents/workspace_root_records.hpp"
#include "settings/workspace_roots.hpp"
#include "filesystem/watch/file_watcher.hpp"
#include "filesystem/write_guard.hpp"
#include "settings/ostrel_config.hpp"
#include "settings/settings_store.hpp"
#include "util/text.hpp"

namespace ostrel {

namespace {

// The commands are thin: each checks what only it knows (the user's gesture, the dialog) and
// hands the work to the root operations, which change the settings under the settings' writer
// lock and then the watcher and the index. The watcher may be missing for the whole session.

// The watcher when the session has one.
std::unique_ptr<documents::RootWatcher> root_watcher(CommandCall& call)
{
    auto watcher = call.app().services().try_get<FileWatcher>();
    if (!watcher)
        return nullptr;
    return std::make_unique<documents::FileWatcherRoots>(std::move(watcher));
}

Result<nlohmann::ordered_json> list_workspace_roots(CommandCall& call)
{
    auto config = OSTREL_TRY(call.require<OstrelConfig>("config"));
    const UserConfig settings = OSTREL_TRY(load_user_config(*config));
    return documents::workspace_roots_to_json(distinct_roots(settings.workspaces.roots));
}

Result<nlohmann::ordered_json> add_workspace_root(CommandCall& call)
{
    auto config = OSTREL_TRY(call.require<OstrelConfig>("config"));
    auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
    auto path = OSTREL_TRY(call.arg<std::string>("path"));
    // Only a folder the user dropped on the window or picked may become a root: the page alone
    // must not be able to widen what the write guard allows.
    if (!guard->was_folder_picked(path))
        return fail("Add a folder from the Explorer, or drop it on the window.");
    auto watcher = root_watcher(call);
    auto warning = OSTREL_TRY(documents::add_root_to_config(*config, watcher.get(), path));
    return documents::to_json(documents::AddRootResult{std::move(warning)});
}

Result<nlohmann::ordered_json> pick_workspace_root(CommandCall& call)
{
    auto config = OSTREL_TRY(call.require<OstrelConfig>("config"));
    auto dialogs = OSTREL_TRY(call.require<FileDialogs>("app"));
    DialogRequest request;
    request.kind = DialogKind::PickFolder;
    request.title = "Add a folder to the workspace";
    // The dialog blocks until the user closes it: it waits on the blocking pool, not on a worker.
    auto answer = call.app().runtime().run_blocking([&] { return dialogs->show(request); });
    if (!answer)
        return fail("Folder dialog task failed: ", answer.error().message());
    if (std::holds_alternative<DialogCancelled>(*answer))
        return nullptr;
    if (const auto* uri = std::get_if<DialogPickedUri>(&*answer))
        return fail("Folder dialog returned a non-path target: ", uri->uri);
    // The folder comes from the user's own choice in the dialog: no gesture check.
    const std::string folder = display_path(std::get<DialogPickedPath>(*answer).path);
    auto watcher = root_watcher(call);
    auto warning = OSTREL_TRY(documents::add_root_to_config(*config, watcher.get(), folder));
    return documents::to_json(documents::PickedRootResult{folder, std::move(warning)});
}

Result<nlohmann::ordered_json> remove_workspace_root(CommandCall& call)
{
    auto config = OSTREL_TRY(call.require<OstrelConfig>("config"));
    auto db = OSTREL_TRY(call.require<Database>("db"));
    auto path = OSTREL_TRY(call.arg<std::string>("path"));
    auto watcher = root_watcher(call);
    OSTREL_TRY_VOID(documents::remove_root_from_config(*config, *db, watcher.get(), path));
    return nullptr;
}

Result<nlohmann::ordered_json> toggle_root_indexing(CommandCall& call)
{
    auto config = OSTREL_TRY(call.require<OstrelConfig>("config"));
    auto db = OSTREL_TRY(call.require<Database>("db"));
    auto path = OSTREL_TRY(call.arg<std::string>("path"));
    return OSTREL_TRY(
        documents::flip_root_indexing(*config, *db, path, documents::workspace_root_intake(*db, config->app_data_dir())));
}

Result<nlohmann::ordered_json> reorder_workspace_roots(CommandCall& call)
{
    auto config = OSTREL_TRY(call.require<OstrelConfig>("config"));
    auto paths = OSTREL_TRY(call.arg<std::vector<std::string>>("paths"));
    OSTREL_TRY_VOID(documents::reorder_roots_in_config(*config, paths));
    return nullptr;
}

} // namespace

void bind_workspace_commands(CommandHandlers& handlers)
{
    handlers.bind("list_workspace_roots", list_workspace_roots);
    handlers.bind("add_workspace_root", add_workspace_root);
    handlers.bind("pick_workspace_root", pick_workspace_root);
    handlers.bind("remove_workspace_root", remove_workspace_root);
    handlers.bind("toggle_root_indexing", toggle_root_indexing);
    handlers.bind("reorder_workspace_roots", reorder_workspace_roots);
}

} // namespace ostrel

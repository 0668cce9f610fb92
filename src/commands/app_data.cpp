#include "commands/app_data.hpp"

#include "documents/root_services.hpp"
#include "documents/workspace_root_records.hpp"
#include "filesystem/watch/file_watcher.hpp"
#include "settings/ostrel_config.hpp"
#include "settings/settings_store.hpp"
#include "settings/window_theme.hpp"
#include "util/text.hpp"

namespace ostrel {

namespace {

// The recovery itself (reading the backup, salvaging, saving, parking the backup) belongs to the
// settings store; these commands only offer it to the page and, after a restore, put the
// restored roots under the folder watcher and apply the restored theme.

Result<nlohmann::ordered_json> get_config_recovery_state(CommandCall& call)
{
    auto config = OSTREL_TRY(call.require<OstrelConfig>("config"));
    const auto pending = pending_config_recovery(*config);
    if (!pending)
        return nullptr;
    return to_json(*pending);
}

Result<nlohmann::ordered_json> dismiss_config_recovery(CommandCall& call)
{
    auto config = OSTREL_TRY(call.require<OstrelConfig>("config"));
    dismiss_pending_recovery(*config);
    return nullptr;
}

Result<nlohmann::ordered_json> restore_config_backup(CommandCall& call)
{
    auto config = OSTREL_TRY(call.require<OstrelConfig>("config"));
    RestoreOutcome outcome = OSTREL_TRY(restore_settings_backup(*config));
    const EditorSettings editor = outcome.settings.editor;

    std::unique_ptr<documents::RootWatcher> watcher;
    if (auto file_watcher = call.app().services().try_get<FileWatcher>())
        watcher = std::make_unique<documents::FileWatcherRoots>(std::move(file_watcher));
    const auto result = documents::watch_restored_roots(std::move(outcome), watcher.get());

    apply_window_theme(call.app(), window_theme_for(editor));
    return documents::to_json(result);
}

Result<nlohmann::ordered_json> get_app_data_path(CommandCall& call)
{
    auto config = OSTREL_TRY(call.require<OstrelConfig>("config"));
    return display_path(config->app_data_dir());
}

} // namespace

void bind_app_data_commands(CommandHandlers& handlers)
{
    handlers.bind("get_config_recovery_state", get_config_recovery_state);
    handlers.bind("dismiss_config_recovery", dismiss_config_recovery);
    handlers.bind("restore_config_backup", restore_config_backup);
    handlers.bind("get_app_data_path", get_app_data_path);
}

} // namespace ostrel

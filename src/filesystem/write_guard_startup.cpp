/*
 * Builds the guard's configuration from the application settings, loads the guard with its saved
 * registry and grants the templates folder.
 */
#include "filesystem/write_guard_startup.hpp"

#include <system_error>

#include "filesystem/settings_workspace_roots.hpp"
#include "util/log.hpp"

namespace ostrel {

std::unique_ptr<WriteGuard> start_write_guard(std::shared_ptr<const OstrelConfig> config,
                                              const std::filesystem::path& config_dir)
{
    // Taken before `config` is moved into the roots source below, because the folder is still
    // needed afterwards.
    const std::filesystem::path app_data_dir = config->app_data_dir();
    WriteGuardConfig guard_config;
    guard_config.app_data_dir = app_data_dir;
    // Without this test an empty folder would give the relative path `ostrel`.
    if (!config_dir.empty())
        guard_config.secrets_dir = config_dir / "ostrel";
    guard_config.workspace_roots_file = config->settings_path();
    guard_config.workspace_roots = settings_workspace_roots(std::move(config));
    auto guard = load_write_guard(app_data_dir / "gesture-opens.json", std::move(guard_config));

    guard->grant_folder(app_data_dir / "templates");
    return guard;
}

} // namespace ostrel

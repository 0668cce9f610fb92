#include "app/updater_setup.hpp"

#include "updater/installed_files.hpp"
#include "updater/updater.hpp"

namespace ostrel {

updater::UpdaterConfig updater_config(const ShellContext& context, const net::RemoteOrigins& origins,
                                      const TestHooks& hooks, const std::filesystem::path& executable,
                                      const std::filesystem::path& staging_folder)
{
    updater::UpdaterConfig config;
    const auto& settings = context.plugin_settings.at("updater");
    for (const auto& endpoint : settings.at("endpoints"))
        config.endpoints.push_back(endpoint.get<std::string>());
    config.public_key = hooks.update_public_key ? *hooks.update_public_key : settings.value("pubkey", std::string());
    // A build without a key could verify no package, so it asks no host whether one exists.
    if (config.public_key.empty())
        config.endpoints.clear();
    config.current_version = context.version;
    config.arch = updater::machine_arch();
    config.program_folder = hooks.program_folder.value_or(executable.parent_path());
    config.program_name = executable.filename().string();
    config.staging_folder = staging_folder;
    // Only the test flavour fills these in, with loopback origins alone.
    config.allow_loopback_http = !origins.update_feeds.empty();
    config.install_killed_at = hooks.update_install_killed_at;
    return config;
}

void register_updater(App& app, const ShellContext& context, const net::RemoteOrigins& origins,
                      const std::filesystem::path& executable)
{
    std::error_code ignored;
    auto data_dir = app.app_data_dir();
    const auto staging = data_dir ? *data_dir / "updates" : std::filesystem::temp_directory_path(ignored) / "ostrel-updates";
    auto config = updater_config(context, origins, registered_test_hooks(app), executable, staging);
    // This program has started: what an update kept of the version before it may go.
    updater::remove_previous_version(config.program_folder);
    app.services().manage(std::make_shared<updater::Updater>(std::move(config)));
}

} // namespace ostrel

#include "app/startup_temporary_sweep.hpp"

#include "filesystem/scan/workspace_scan.hpp"
#include "settings/ostrel_config.hpp"
#include "settings/settings_store.hpp"
#include "settings/workspace_roots.hpp"
#include "shell/app.hpp"
#include "util/log.hpp"
#include "util/temporary_files.hpp"

namespace ostrel {

void sweep_own_folders(const std::filesystem::path& app_data_dir, const std::optional<std::filesystem::path>& config_dir)
{
    std::size_t removed = remove_stale_temporaries_in(app_data_dir);
    if (config_dir)
        removed += remove_stale_temporaries_in(*config_dir / "ostrel");
    if (removed > 0)
        log::get("ostrel_lib")->info("Removed {} stale temporary file(s) from the data folders", removed);
}

void start_workspace_temporary_sweep(App& app, const OstrelConfig& config)
{
    const UserConfig settings = read_user_config(config).value_or(default_user_config());
    std::vector<std::filesystem::path> roots;
    for (const ResolvedRoot& root : resolve_roots(settings.workspaces.roots))
        roots.emplace_back(root.path);
    if (roots.empty())
        return;
    // The scan removes what it meets; its list of files is not needed here.
    app.runtime().spawn_blocking([roots = std::move(roots)] {
        for (const auto& root : roots)
            (void)scan_markdown_files(root);
    });
}

} // namespace ostrel

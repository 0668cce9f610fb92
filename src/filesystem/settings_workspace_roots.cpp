/*
 * Turns the stored user settings into a callable source of workspace root paths.
 */
#include "filesystem/settings_workspace_roots.hpp"

#include "settings/settings_store.hpp"
#include "settings/workspace_roots.hpp"

namespace ostrel {

WorkspaceRootsSource settings_workspace_roots(std::shared_ptr<const OstrelConfig> config)
{
    // The callable owns a share of `config`, so the configuration lives at least as long as the
    // callable does.
    return [config = std::move(config)] {
        auto settings = read_user_config(*config);
        if (!settings)
            return std::vector<std::string>();
        return resolved_root_paths(settings->workspaces.roots);
    };
}

} // namespace ostrel

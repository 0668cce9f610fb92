#include "filesystem/settings_workspace_roots.hpp"

#include "settings/settings_store.hpp"
#include "settings/workspace_roots.hpp"

namespace ostrel {

WorkspaceRootsSource settings_workspace_roots(std::shared_ptr<const OstrelConfig> config)
{
    return [config = std::move(config)] {
        std::vector<std::string> roots;
        auto settings = read_user_config(*config);
        if (!settings)
            return roots;
        for (ResolvedRoot& root : resolve_roots(settings->workspaces.roots))
            roots.push_back(std::move(root.path));
        return roots;
    };
}

} // namespace ostrel

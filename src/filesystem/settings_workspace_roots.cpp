#include "filesystem/settings_workspace_roots.hpp"

#include "settings/settings_store.hpp"
#include "settings/workspace_roots.hpp"

namespace ostrel {

WorkspaceRootsSource settings_workspace_roots(std::shared_ptr<const OstrelConfig> config)
{
    return [config = std::move(config)] {
        auto settings = read_user_config(*config);
        if (!settings)
            return std::vector<std::string>();
        return guard_root_paths(resolve_roots(settings->workspaces.roots));
    };
}

std::vector<std::string> guard_root_paths(const ResolvedRoots& roots)
{
    std::vector<std::string> paths;
    paths.reserve(roots.size());
    for (const ResolvedRoot& root : roots)
        paths.push_back(root.path);
    return paths;
}

} // namespace ostrel

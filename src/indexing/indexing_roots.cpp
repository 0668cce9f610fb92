#include "indexing/indexing_roots.hpp"

#include <memory>

#include "settings/ostrel_config.hpp"
#include "settings/settings_store.hpp"
#include "settings/workspace_roots.hpp"
#include "shell/app.hpp"

namespace ostrel {

std::vector<WorkspaceRoot> read_workspace_roots(App& app)
{
    std::shared_ptr<OstrelConfig> config = app.services().try_get<OstrelConfig>();
    if (!config) {
        auto folder = app.app_data_dir();
        if (!folder)
            return {};
        config = std::make_shared<OstrelConfig>(new_app_config(*folder));
    }
    auto settings = read_user_config(*config);
    if (!settings)
        return {};
    return settings->workspaces.roots;
}

} // namespace ostrel

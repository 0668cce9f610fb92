#include "documents/registered_root.hpp"

#include "documents/log_targets.hpp"
#include "settings/settings_store.hpp"
#include "settings/workspace_roots.hpp"
#include "util/log.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::documents {

Result<std::string> require_registered_root(const OstrelConfig& config, std::string_view path)
{
    const UserConfig settings = OSTREL_TRY(load_user_config(config));
    const auto requested = resolve_root_path(path);
    for (const WorkspaceRoot& root : settings.workspaces.roots) {
        if (paths_equal(path, root.path))
            return root.path;
        if (!requested)
            continue;
        const auto stored = resolve_root_path(root.path);
        if (stored && *stored == *requested)
            return root.path;
    }
    log::get(std::string(kDocumentsLogTarget))->warn("not a registered workspace root: {}", path);
    return fail("Path is not a registered workspace root: ", path);
}

} // namespace ostrel::documents

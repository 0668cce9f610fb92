#include "document_files/moves/registered_root.hpp"

#include "document_files/moves/moves_log.hpp"
#include "settings/settings_store.hpp"
#include "settings/workspace_roots.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::file_moves {

Result<void> require_registered_root(const OstrelConfig& config, std::string_view path)
{
    const UserConfig settings = OSTREL_TRY(load_user_config(config));
    if (find_configured_root(settings.workspaces.roots, path))
        return ok();
    moves_log()->warn("not a registered workspace root: {}", path);
    return fail("Path is not a registered workspace root: ", display_file_name(path));
}

std::vector<std::string> category_roots(const OstrelConfig& config)
{
    const UserConfig settings = read_user_config(config).value_or(default_user_config());
    std::vector<std::string> roots;
    for (const ResolvedRoot& root : resolve_roots(settings.workspaces.roots))
        roots.push_back(root.path);
    return roots;
}

} // namespace ostrel::file_moves

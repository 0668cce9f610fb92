#include "document_files/moves/registered_root.hpp"

#include "document_files/moves/moves_log.hpp"
#include "settings/settings_store.hpp"
#include "settings/workspace_roots.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::file_moves {

namespace {

bool same_components(std::string_view a, std::string_view b)
{
    const std::string normal_a = normalize_path_string(a);
    const std::string normal_b = normalize_path_string(b);
    return path_components(normal_a) == path_components(normal_b);
}

} // namespace

Result<void> require_registered_root(const OstrelConfig& config, std::string_view path)
{
    const auto resolved_path = resolve_root_path(path);
    const UserConfig settings = OSTREL_TRY(load_user_config(config));
    for (const WorkspaceRoot& root : settings.workspaces.roots) {
        if (same_components(root.path, path))
            return ok();
        const auto resolved_root = resolve_root_path(root.path);
        if (!resolved_root)
            continue;
        if (paths_equal(*resolved_root, path) || (resolved_path && paths_equal(*resolved_root, *resolved_path)))
            return ok();
    }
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

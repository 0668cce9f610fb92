/*
 * Loads the settings on each call and looks the path up among their roots, returning the stored
 * root or an error.
 */
#include "documents/registered_root.hpp"

#include "documents/log_targets.hpp"
#include "settings/settings_store.hpp"
#include "settings/workspace_roots.hpp"
#include "util/log.hpp"

namespace ostrel::documents {

Result<std::string> require_registered_root(const OstrelConfig& config, std::string_view path)
{
    const UserConfig settings = OSTREL_TRY(load_user_config(config));
    if (auto root = find_configured_root(settings.workspaces.roots, path))
        return *root;
    // A failed load has already returned, so this warning concerns only a path that was looked up.
    log::get(std::string(kDocumentsLogTarget))->warn("not a registered workspace root: {}", path);
    return fail("Path is not a registered workspace root: ", path);
}

} // namespace ostrel::documents

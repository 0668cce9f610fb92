#include <map>
#include <set>

#include "documents/workspace_root_operations.hpp"
#include "settings/settings_store.hpp"
#include "settings/workspace_roots.hpp"

namespace ostrel::documents {
namespace {

// What a root is matched by: its canonical folder, or, for a root whose folder is gone, its
// stored text (kept apart from canonical paths by the flag).
struct RootKey {
    bool resolved = true;
    std::string text;
    auto operator<=>(const RootKey&) const = default;
};

} // namespace

Result<void> reorder_roots_in_config(const OstrelConfig& config, std::span<const std::string> paths)
{
    OSTREL_TRY(update_user_config(config, [&](UserConfig& settings) -> Result<void> {
        std::vector<WorkspaceRoot>& roots = settings.workspaces.roots;
        std::map<RootKey, WorkspaceRoot> stored;
        for (const WorkspaceRoot& root : roots) {
            const auto resolved = resolve_root_path(root.path);
            stored.try_emplace(resolved ? RootKey{true, *resolved} : RootKey{false, root.path}, root);
        }

        std::vector<RootKey> requested;
        requested.reserve(paths.size());
        for (const std::string& path : paths) {
            auto resolved = resolve_root_path(path);
            if (resolved) {
                requested.push_back({true, std::move(*resolved)});
            } else if (stored.contains(RootKey{false, path})) {
                requested.push_back({false, path});
            } else {
                return fail(resolved.error());
            }
        }

        if (roots.size() != requested.size())
            return fail("paths length ", requested.size(), " does not match existing roots count ", roots.size());

        std::vector<WorkspaceRoot> reordered;
        std::set<RootKey> seen;
        for (const RootKey& key : requested) {
            if (!seen.insert(key).second)
                return fail("Duplicate path in reorder request: ", key.text);
            const auto found = stored.find(key);
            if (found == stored.end())
                return fail("Path is not a registered workspace root: ", key.text);
            reordered.push_back(found->second);
        }
        roots = std::move(reordered);
        return ok();
    }));
    return ok();
}

} // namespace ostrel::documents

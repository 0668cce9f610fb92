#include "documents/workspace_root_records.hpp"

#include "documents/log_targets.hpp"
#include "settings/workspace_roots.hpp"
#include "util/log.hpp"

namespace ostrel::documents {
namespace {

nlohmann::ordered_json optional_text(const std::optional<std::string>& text)
{
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

} // namespace

nlohmann::ordered_json workspace_root_to_json(const WorkspaceRoot& root)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["path"] = root.path;
    out["indexing"] = root.indexing;
    return out;
}

nlohmann::ordered_json workspace_roots_to_json(std::span<const WorkspaceRoot> roots)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const WorkspaceRoot& root : roots)
        out.push_back(workspace_root_to_json(root));
    return out;
}

nlohmann::ordered_json to_json(const AddRootResult& result)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["warning"] = optional_text(result.warning);
    return out;
}

nlohmann::ordered_json to_json(const PickedRootResult& result)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["path"] = result.path;
    out["warning"] = optional_text(result.warning);
    return out;
}

nlohmann::ordered_json to_json(const RestoreConfigResult& result)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["roots"] = workspace_roots_to_json(result.roots);
    out["dropped_keys"] = result.dropped_keys;
    out["dropped_roots"] = result.dropped_roots;
    out["warning"] = optional_text(result.warning);
    return out;
}

RestoreConfigResult watch_restored_roots(RestoreOutcome outcome, RootWatcher* watcher)
{
    RestoreConfigResult result;
    result.roots = std::move(outcome.settings.workspaces.roots);
    result.dropped_keys = std::move(outcome.dropped_keys);
    result.dropped_roots = std::move(outcome.dropped_roots);

    std::size_t unwatched = 0;
    bool indexing = false;
    for (const WorkspaceRoot& root : result.roots) {
        indexing = indexing || root.indexing;
        const auto resolved = resolve_root_path(root.path);
        if (!watcher || !resolved) {
            ++unwatched;
            continue;
        }
        if (auto watched = watcher->watch_path(*resolved); !watched) {
            log::get(std::string(kWorkspaceLogTarget))
                ->warn("Failed to watch restored root {}: {}", *resolved, watched.error().message());
            ++unwatched;
        }
    }
    std::vector<std::string> parts;
    if (unwatched > 0)
        parts.push_back(std::to_string(unwatched) + " restored folder(s) are not watched until you restart the app.");
    if (indexing)
        parts.push_back("Restart the app to resume indexing for restored folders.");
    if (!parts.empty())
        result.warning = parts.size() == 1 ? parts[0] : parts[0] + " " + parts[1];
    return result;
}

} // namespace ostrel::documents

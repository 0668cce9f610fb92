#pragma once

// The JSON forms in which roots and the results of the root operations reach the page, keys in
// this order, null for an absent value.
//   WorkspaceRoot        {"path", "indexing"}
//   list of roots        [WorkspaceRoot, ...] in stored order
//   AddRootResult        {"warning"}
//   PickedRootResult     {"path", "warning"}
//   RestoreConfigResult  {"roots", "dropped_keys", "dropped_roots", "warning"}  (snake_case, as the page reads them)

#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "documents/workspace_root_operations.hpp"
#include "settings/settings_store.hpp"
#include "settings/user_config.hpp"

namespace ostrel::documents {

struct AddRootResult {
    std::optional<std::string> warning;
};

struct PickedRootResult {
    std::string path;
    std::optional<std::string> warning;
};

struct RestoreConfigResult {
    std::vector<WorkspaceRoot> roots;
    std::vector<std::string> dropped_keys;
    std::vector<std::string> dropped_roots;
    std::optional<std::string> warning;
};

nlohmann::ordered_json workspace_root_to_json(const WorkspaceRoot& root);
nlohmann::ordered_json workspace_roots_to_json(std::span<const WorkspaceRoot> roots);
nlohmann::ordered_json to_json(const AddRootResult& result);
nlohmann::ordered_json to_json(const PickedRootResult& result);
nlohmann::ordered_json to_json(const RestoreConfigResult& result);

// After a settings restore: watches every restored root and words the warning: "<n> restored
// folder(s) are not watched until you restart the app." for the roots not watched (no watcher,
// a folder that does not resolve, or a failed watch, which is logged as the warning "Failed to
// watch restored root <folder>: <cause>"), and "Restart the app to resume indexing
// for restored folders." when a restored root has indexing on, joined by a space; none when
// neither applies.
RestoreConfigResult watch_restored_roots(RestoreOutcome outcome, RootWatcher* watcher);

} // namespace ostrel::documents

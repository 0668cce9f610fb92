#pragma once

// One change of the workspace folders as the folder watcher releases it once its path has been
// quiet, and as the change dispatch applies it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

enum class FileChangeType { Created, Modified, Deleted, Moved };

// "created", "modified", "deleted", "moved": the `change_type` the page receives.
std::string_view change_type_name(FileChangeType type);

struct SettledChange {
    std::filesystem::path path; // as the watcher reported it; for Moved the new path
    FileChangeType kind = FileChangeType::Modified;
    std::filesystem::path from; // Moved only: the old path
    // The index id of the change's path (its old path for Moved) before the batch; empty when the
    // watcher produces the change, filled in by the dispatch.
    std::optional<std::string> document_id;
    // Where earlier moves of this path came from when a later event replaced them (a move then a
    // deletion, a move replaced by another): those old paths are in no change of their own, yet a
    // row may still name them. The dispatch looks at them once the batch is applied.
    std::vector<std::filesystem::path> earlier_paths;

    bool operator==(const SettledChange&) const = default;
};

} // namespace ostrel

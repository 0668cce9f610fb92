#pragma once

// The operations that change the list of workspace roots in settings.yaml and keep the rest of
// the system in step: adding a root (size warning, watching), removing one (unwatching, its
// documents' index data cleaned), switching its indexing (chunking scheduled or cleaned), and
// reordering. Each changes the list through `update_user_config`, which loads, changes and saves
// under the settings' writer lock, so two root operations at the same time never lose each
// other's change; the folder watcher and the database are touched only after the save.
//
// Paths are compared as canonical folders (resolve_root_path), byte for byte: on this platform
// "/w/Notes" and "/w/notes" are two folders. A root whose folder is gone (deleted, unmounted)
// no longer resolves; it can still be removed, and the others reordered, by naming it with its
// stored text exactly.
//
// Log records use the target "ostrel_lib::commands::workspace".

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ostrel_config.hpp"
#include "util/result.hpp"

namespace ostrel {
class Database;
}

namespace ostrel::documents {

// The folder watcher over the roots, as these operations use it. The watcher may be missing for a
// whole run (it could not start); every operation then works without it.
class RootWatcher {
public:
    virtual ~RootWatcher() = default;
    // Watches `folder` and everything below it. Fails with "Failed to watch <folder>: <cause>".
    virtual Result<void> watch_path(const std::filesystem::path& folder) = 0;
    // Stops watching `folder`; a folder that was not watched is no error. Fails with
    // "Failed to unwatch <folder>: <cause>".
    virtual Result<void> unwatch_path(const std::filesystem::path& folder) = 0;
};

// What switching indexing on needs of the workspace scanner; either part may be missing, and a
// root then contributes only the documents already indexed.
struct RootIntake {
    // The Markdown files (md, markdown, txt) under a folder.
    std::function<Result<std::vector<std::filesystem::path>>(const std::filesystem::path& folder)> scan_markdown_files;
    // Brings one file into the document index, writing a new id into its front matter when it
    // has none.
    std::function<Result<void>(const std::filesystem::path& file)> index_document_file;
};

// A new root gets a size warning above this many files (hidden files included, links neither
// counted nor followed). The count stops as soon as it passes the limit.
inline constexpr std::size_t kRootFileLimit = 10000;

// Counts the files under `folder` up to kRootFileLimit + 1, depth first with an explicit stack;
// folders and entries that cannot be read are skipped.
std::size_t count_root_files(const std::filesystem::path& folder);

// Adds the folder as the last root, with indexing off, stored as its canonical path. Refuses
// with the root error's text ("Path does not exist: <p>", "Path is not a directory: <p>", "Root
// already exists: <p>", "Nested root: ..."), or the settings' error. Then watches it. Gives the
// warning for the user, or none: "This folder contains over 10000 files. Performance may be
// affected." and/or, when watching failed, "Folder added, but changes in it won't be detected
// until you restart the app.", or without a watcher "Folder added, but not watched: File
// watcher is unavailable this session. Restart the app to watch folders.", joined by a space.
Result<std::optional<std::string>> add_root_to_config(const OstrelConfig& config, RootWatcher* watcher,
                                                      std::string_view path);

// Removes every root that is the requested folder (or, when the request does not resolve, whose
// stored text is the request exactly), saves, stops watching it, and removes the index data of
// its documents (embeddings, chunks, pending jobs, rows; each failure ignored), then recalculates
// the statistics when there were any. Fails with the resolution error when nothing matches a
// request that does not resolve, "Root not found: <path as sent>" when nothing matches one that
// does, the settings' error, or the listing's database error (the root then stays removed).
Result<void> remove_root_from_config(const OstrelConfig& config, Database& database, RootWatcher* watcher,
                                     std::string_view path);

// Inverts the indexing flag of the first root that is the requested folder and saves. Off: the
// root's documents lose their embeddings and chunks (rows kept), statistics recalculated. On:
// the root's Markdown files are indexed (ids written where missing) and one "chunk" job of
// priority 0 is queued per document of the root. Gives the new flag. Fails with the resolution
// error, "Root not found: <path as sent>", the settings' error or the listing's database error.
Result<bool> flip_root_indexing(const OstrelConfig& config, Database& database, std::string_view path,
                                const RootIntake& intake = {});

// Puts the roots in the order of `paths`, which must name each stored root exactly once
// (resolved before matching, so another spelling of the same folder matches; a root whose folder
// is gone is named by its stored text). The stored entries are kept as they are. Refuses, saving
// nothing, with the resolution error of a requested path, "paths length <n> does not match
// existing roots count <m>", "Duplicate path in reorder request: <resolved>", or
// "Path is not a registered workspace root: <resolved>".
Result<void> reorder_roots_in_config(const OstrelConfig& config, std::span<const std::string> paths);

// The ids of the indexed documents under the root folder `root` (normalised text).
Result<std::vector<std::string>> root_document_ids(Database& database, std::string_view root);

} // namespace ostrel::documents

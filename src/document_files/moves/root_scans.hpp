#pragma once

// Listings of a whole workspace root for the page's file tree: every file, or every folder.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "database/records/file_entry.hpp"
#include "filesystem/scan/workspace_scan.hpp"
#include "settings/ostrel_config.hpp"
#include "util/result.hpp"

namespace ostrel::file_moves {

// Appends to `out`, depth first in the order the system lists each folder, the path relative to
// `base` ("/"-separated, "notes/2024") of every folder under `folder`, each folder right before
// the folders inside it. Folders whose name begins with "." (other than ".config") and folders
// named "node_modules" are neither listed nor entered; links to folders count as folders. A
// folder is entered at most once per walk, however many links lead to it, so a link cycle ends
// the descent. A folder that cannot be listed is logged as the warning
// "Cannot read directory \"<folder>\": <cause>" and contributes nothing. Never fails.
void collect_directories(const std::filesystem::path& base, const std::filesystem::path& folder,
                         std::vector<std::string>& out, const LeftOutFolders& left_out = {});

// The page's JSON form of a file listing: an array of FileEntry objects, in the given order.
nlohmann::ordered_json file_entries_to_json(std::span<const FileEntry> entries);

// Every file under the configured root `root_path` (hidden entries other than ".config",
// "node_modules" folders and the `own` folders of the system left out), in walk order. Fails only
// with the registered-root error.
Result<std::vector<FileEntry>> scan_files_for_root(const OstrelConfig& config, std::string_view root_path,
                                                   const LeftOutFolders& own = {});

// Every folder under the configured root `root_path`, relative to it, in walk order, the `own`
// folders left out. Fails only with the registered-root error.
Result<std::vector<std::string>> scan_directories_for_root(const OstrelConfig& config, std::string_view root_path,
                                                           const LeftOutFolders& own = {});

} // namespace ostrel::file_moves

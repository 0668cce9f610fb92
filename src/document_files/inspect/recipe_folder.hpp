#pragma once

// The recipe folder as a small file tree of its own: the folder `ostrels` of the application data
// folder, where the user's recipe files live. The page lists it, creates a recipe file from the
// starter text under a free name, and moves one to the trash; after a change the recipe registry
// is reloaded so its lists follow at once. `ostrels` is the only folder these operations know.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "database/records/file_entry.hpp"
#include "util/result.hpp"

namespace ostrel {

class OstrelConfig;
class OstrelRegistry;

// The one recognised config folder name, compared byte for byte.
inline constexpr std::string_view k_recipe_folder_name = "ostrels";

// The highest number a recipe file name may carry ("my-recipe-99.yaml").
inline constexpr int k_recipe_name_attempts = 99;

// A listing of the recipe folder.
struct ConfigFolderListing {
    std::string path;             // the folder, in display form
    std::vector<FileEntry> files; // every file below it, depth first
    std::vector<std::string> dirs; // every folder below it, relative, "/"-separated

    bool operator==(const ConfigFolderListing&) const = default;
};

// {"path", "files", "dirs"} in this order.
nlohmann::ordered_json to_json(const ConfigFolderListing& listing);

// The listing of `folder_name` in the application data folder. A folder that does not exist yet
// lists as empty and is not created. Hidden names other than ".config" and folders named
// "node_modules" are left out. Fails only with "Not a recognized config folder: <name>".
Result<ConfigFolderListing> scan_config_folder(const OstrelConfig& config, std::string_view folder_name);

// Creates a recipe file for the display name `name` (trimmed of Unicode white space) in the
// recipe folder (made if missing), named after the name's slug: "<slug>.yaml", else
// "<slug>-2.yaml" up to "<slug>-99.yaml", the first name nothing (file, folder or link) holds.
// The file is new: its text is written beside it and moved into place only where no file of
// that name exists, so two creations never land on one name and no partial file is left. Then
// the registry is reloaded (a failure is only the warning "Registry reload after create
// failed: <error>"). Gives the new file's entry, its path as joined (not resolved).
// Fails, in this order of tests, with "Name cannot be empty", "Not a recognized config folder:
// <name>", the system's text when the folder cannot be made, "Name must contain at least one
// alphanumeric character", "Could not find a free filename for '<slug>' (tried up to -99)", the
// system's text of a failed write (nothing then remains), or the system's text when the new
// file's metadata cannot be read (the file stays).
Result<FileEntry> create_config_file(const OstrelConfig& config, OstrelRegistry& registry, std::string_view folder_name,
                                     std::string_view name);

// Moves the recipe file `path` to the trash and reloads the registry (a failure is only the
// warning "Registry reload after delete failed: <error>"). Only a file directly in the recipe
// folder qualifies, compared by canonical paths. Fails, with nothing changed, with "Not a file:
// <file name>" (missing, or not a regular file, links followed), the system's text when `path`
// or the application data folder cannot be made canonical, "Path is not under a deletable config
// folder: <path as given>", or the trash's message.
Result<void> delete_config_file(const OstrelConfig& config, OstrelRegistry& registry, std::string_view path);

// The configuration files of the application data folder that exist: `settings.yaml`, or
// nothing. A file whose entry cannot be built is left out after the warning "Failed to stat
// config file \"<path>\": <error>". Never fails.
std::vector<FileEntry> list_app_data_config_files(const OstrelConfig& config);

} // namespace ostrel

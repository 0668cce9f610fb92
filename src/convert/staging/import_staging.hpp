#pragma once

// Import staging: the pictures of a converted document wait in `import-staging/<import id>` of
// the application data folder until the page saves the document and commits them (import_commit),
// or until pruning, the start-up clean-up or the discard of their draft removes them.
//
// A staging folder is created complete by one import (a partly written one is removed before the
// error is reported) and then only read. It holds asset files only, flat; each was written to
// "<name without extension>.part", flushed to the disk and renamed. The import id is a random
// version-4 UUID; its canonical text (36 lowercase characters) names the folder, and every other
// text form of the same UUID names the same folder.
//
// No lock guards the staging root: imports at the same time each create their own folder.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "convert/assets/image_assets.hpp"
#include "util/result.hpp"

namespace ostrel::convert {

// An import that finds this many staging folders or more removes the oldest unkept ones first.
inline constexpr std::size_t kStagingCap = 64;

// The canonical form of an import id given in any UUID text form (trimmed first); fails with
// "Invalid import id" for a text that does not parse and for the nil UUID.
Result<std::string> parse_import_id(std::string_view text);

std::filesystem::path import_staging_root(const std::filesystem::path& app_data_dir);

// The staging folder of a canonical id. Nothing is touched on disk.
std::filesystem::path import_staging_dir(const std::filesystem::path& app_data_dir, std::string_view id);

struct StagingEntry {
    std::filesystem::path path;
    std::string name; // the item's file name, lossy text
    std::string id;   // the canonical form of the UUID the name holds
    std::filesystem::file_time_type modified;
};

// The items of the staging root whose names are UUIDs in any text form, oldest first by
// last-write time (one fstatat each, links not followed; stable for equal times). Other items are
// warned about ("import-staging: unexpected entry <path>") and left out; an item whose time
// cannot be read is left out silently; an unreadable or missing root gives none.
std::vector<StagingEntry> list_import_staging(const std::filesystem::path& app_data_dir);

// Prunes (unless `keep_ids` is absent: the drafts' ids could not be read, and pruning against an
// empty set would remove the pictures of live drafts), then writes `assets` into a new staging
// folder and gives its id. Pruning removes, oldest first, as many unkept folders as bring the
// count down to kStagingCap - 1; `keep_ids` are compared in canonical form. Fails with "could not
// create the import staging folder", "refusing to stage a non-asset file name" or "could not
// write an image to the import staging folder", leaving no new folder behind.
Result<std::string> stage_import_assets(const std::filesystem::path& app_data_dir, const std::vector<ImageAsset>& assets,
                                        const std::optional<std::set<std::string>>& keep_ids);

} // namespace ostrel::convert

#pragma once

// What the models folder holds and how much room is left beside it, and the removal of one
// installed quantisation.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel::downloads {

// {"items": [{"id", "display_name", "role", "quant", "size_bytes", "downloaded_at"}...],
//  "total_used_bytes", "available_bytes"}: the installed models in the listing's order, the sum of
// their recorded sizes, and the free bytes of the volume holding the folder.
nlohmann::ordered_json model_storage_report(const std::filesystem::path& models_dir);

struct MountPoint {
    std::string path; // as the kernel lists it, its octal escapes decoded
};

// The mount points of a mount table in the kernel's format (/proc/self/mounts), in its order.
std::vector<MountPoint> parse_mount_table(std::string_view text);

// The mount point holding `path`: of the mount points that are a component-wise prefix of it, the
// longest, the later one on equal length. Empty when none is.
std::string mount_point_for(const std::vector<MountPoint>& mounts, const std::filesystem::path& path);

// Free bytes (all of them, not only a user's share) of the volume that holds `path`, asked of that
// one mount alone, so a hung network mount elsewhere cannot hold it up; 0 when no mount matches.
std::uint64_t available_space_for(const std::filesystem::path& path);

// Removes `<quant>.gguf`, `<quant>.json`, `<quant>.gguf.part` and `<quant>.gguf.quarantine`, in
// this order, then the model's folder when nothing is left in it. Stops at the first removal the
// system refuses: "removing <path>". Names that are not one safe path component touch nothing:
// "invalid model id or quant: path components must not contain separators or '..'".
Result<void> delete_model_files(const std::filesystem::path& models_dir, std::string_view model_id, std::string_view quant);

} // namespace ostrel::downloads

#pragma once

// New files made for the user: created only when nothing of that name exists, never written over
// anything, and never left half-written under the user's name.

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel::placeholders {

inline constexpr std::string_view kNameTaken = "A file with that name already exists: ";

// The record of a new file: its path as display text and its name as written.
struct CreatedFile {
    std::string created_path;
    std::string filename;
};

// {"createdPath", "filename"}, in this order.
nlohmann::ordered_json to_json(const CreatedFile& file);

CreatedFile created_file(const std::filesystem::path& target, std::string filename);

// Creates `path` exclusively (O_CREAT | O_EXCL: an existing entry, a dangling link included, is
// never opened) and writes all of `bytes` into it, in place, without a forced flush.
// Fails with kNameTaken + the path's last component when an entry of that name exists,
// "Failed to create file: " + the system's error when creation fails otherwise, and
// "Failed to save file: " + the system's error when the write fails. A file whose write failed is
// removed again, so a retry under the same name can succeed; an existing file is never touched.
Result<void> create_new_file(const std::filesystem::path& path, std::string_view bytes);

} // namespace ostrel::placeholders

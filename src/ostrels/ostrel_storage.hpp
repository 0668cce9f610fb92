#pragma once

// The recipe files: one YAML file per recipe in the folder `ostrels` of the application data
// folder, named after the recipe's id. The built-in recipes live there too, beside the user's.
//
// A file as written here:
//   # <name>
//   # <description>            ("# " alone for an empty description)
//   <empty line>
//   <the recipe's YAML form>
// A name or description that holds line breaks gets "# " in front of each of its lines, so no
// text can leave the comment and add a key to the file. The header is never read; a file as read
// is any YAML text that the recipe reader accepts. `broken_reasons` is never written.
//
// None of these operations holds a lock or keeps state; the registry decides when they run.
// Errors carry the outer text only ("Failed to read ostrel file: <path>"), paths as the system
// writes them. Log target "ostrel_lib::ostrels::storage".

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ostrels/ostrel.hpp"
#include "util/result.hpp"

namespace ostrel {

class OstrelConfig;

inline constexpr std::string_view kOstrelsFolderName = "ostrels";

// The folder of the recipe files.
std::filesystem::path ostrels_dir(const std::filesystem::path& app_data_dir);

// The file stem of a recipe id: every character that is neither a letter or digit in Unicode's
// sense (the Alphabetic property, or the general categories Nd, Nl, No) nor "_" becomes one "-";
// case is kept and nothing is trimmed or merged ("Mój przepis 2" -> "Mój-przepis-2").
std::string ostrel_file_stem(std::string_view id);

// The header and YAML text that write_ostrel_file puts in a file.
Result<std::string> ostrel_file_text(const Ostrel& recipe);

// Creates the folder with its parents unless something exists at its path. Fails with
// "Failed to create ostrels directory"; logs "Created ostrels directory at <folder>".
Result<void> ensure_ostrels_dir(const OstrelConfig& config);
Result<void> ensure_ostrels_dir(const std::filesystem::path& app_data_dir);

// <app data>/ostrels/<stem>.yaml; nothing on disk is looked at.
std::filesystem::path ostrel_file_path(const OstrelConfig& config, std::string_view id);
std::filesystem::path ostrel_file_path(const std::filesystem::path& app_data_dir, std::string_view id);

// The recipe of one file with its `source_path` set to the normalised path. Fails with
// "Failed to read ostrel file: <path>" (missing, unreadable, not a plain file, not UTF-8),
// "Failed to read ostrel file: <path> is larger than 1 MiB, the limit of a recipe file" (the file
// is not read) or "Failed to parse ostrel file: <path>". Nothing checks that the id matches the
// file name.
Result<Ostrel> read_ostrel_file(const std::filesystem::path& path);

// Writes the recipe through the atomic replace, creating missing parent folders (that failure
// is the system's error text). Fails with "Failed to serialize ostrel", "Recipe '<id>' is larger
// than 1 MiB, the limit of a recipe file" (nothing written: such a file would not load again) or
// "Failed to write ostrel file: <path>"; a failed write leaves the earlier file whole.
Result<void> write_ostrel_file(const Ostrel& recipe, const std::filesystem::path& path);

// Deletes the file; nothing at the path counts as deleted. Fails with "Failed to delete ostrel
// file: <path>" (a folder at the path, for instance).
Result<void> delete_ostrel_file(const std::filesystem::path& path);

// Every recipe file of the folder, read in the byte order of the file names (so that the last
// of two files with one id is always the same one). Entries whose extension is not exactly
// "yaml" or "yml", or whose name begins with "_", are skipped; every other entry, a folder
// included, is read, and one that fails is skipped with the warning "Failed to load ostrel
// <path>: <error>". A missing folder gives an empty list; a folder that cannot be listed fails
// with the system's error text.
Result<std::vector<Ostrel>> load_ostrel_files(const OstrelConfig& config);
Result<std::vector<Ostrel>> load_ostrel_files(const std::filesystem::path& app_data_dir);

} // namespace ostrel

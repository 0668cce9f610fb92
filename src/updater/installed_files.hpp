#pragma once

// What an update keeps in the program's folder besides the program's own files:
// - the list of the files the last update installed (kInstalledFilesName), one relative path a
//   line, so that the next one removes only files of the program's own, never a file of the
//   user's or one the program was shipped with that no package holds;
// - the files an update replaced or removed (kPreviousVersionName), kept until the new program
//   has started, which then removes them (remove_previous_version).

#include <filesystem>
#include <set>
#include <string>

#include "util/result.hpp"

namespace ostrel::updater {

inline constexpr const char* kInstalledFilesName = ".ostrel-installed-files";
inline constexpr const char* kPreviousVersionName = ".ostrel-previous-version";
// The folder a package is unpacked into before its files are put in place.
inline constexpr const char* kUnpackedPrefix = ".ostrel-update-";

// The files the last update installed in `folder`; none when no update has (the program as it was
// shipped) or the list cannot be read. A line that could reach outside the folder is left out.
std::set<std::filesystem::path> read_installed_files(const std::filesystem::path& folder);

// Replaces the list in `folder` at once (a new file renamed over the old, flushed first).
Result<void> write_installed_files(const std::filesystem::path& folder, const std::set<std::filesystem::path>& files);

// Removes what an update kept of the version before it. Never fails: what cannot be removed is
// logged and left.
void remove_previous_version(const std::filesystem::path& folder);

// Whether `relative` (a package entry's path) names one of the names above.
bool is_update_bookkeeping(const std::filesystem::path& relative);

} // namespace ostrel::updater

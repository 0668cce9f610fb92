#pragma once

// What an update keeps in the program's folder besides the program's own files:
// - the list of the files the last update installed (kInstalledFilesName), one relative path a
//   line, so that the next one removes only files of the program's own, never a file of the
//   user's or one the program was shipped with that no package holds;
// - the files an update replaced or removed (kPreviousVersionName), kept until the new program
//   has started, which then removes them (remove_previous_version);
// - while an install runs, its plan (kInstallPlanName, install_plan.hpp) and the folder its
//   package is unpacked into (kUnpackedPrefix).

#include <filesystem>
#include <set>
#include <string>

#include "util/result.hpp"

namespace ostrel::updater {

inline constexpr const char* kInstalledFilesName = ".ostrel-installed-files";
inline constexpr const char* kPreviousVersionName = ".ostrel-previous-version";
// The folder a package is unpacked into before its files are put in place.
inline constexpr const char* kUnpackedPrefix = ".ostrel-update-";
inline constexpr const char* kInstallPlanName = ".ostrel-install-plan";

// The files the last update installed in `folder`; none when no update has (the program as it was
// shipped) or the list cannot be read. A line that could reach outside the folder is left out.
std::set<std::filesystem::path> read_installed_files(const std::filesystem::path& folder);

// Writes the new list beside the one in `folder` (its name with ".new"), flushed.
Result<void> write_new_installed_files(const std::filesystem::path& folder, const std::set<std::filesystem::path>& files);
// Puts the new list in place of the old with one rename; nothing to do without one.
Result<void> take_new_installed_files(const std::filesystem::path& folder);
// Removes the new list.
void drop_new_installed_files(const std::filesystem::path& folder);
// Whether there is a new list and every file it names is in `folder`.
bool new_installed_files_in_place(const std::filesystem::path& folder);

// Removes what an update kept of the version before it, unless an install is changing the folder
// (install_plan.hpp). Never fails: what cannot be removed is logged and left.
void remove_previous_version(const std::filesystem::path& folder);

// Whether `relative` is a path below a folder: not empty, not absolute, no "." or ".." step.
bool stays_inside(const std::filesystem::path& relative);

// Whether `relative` (a package entry's path) names one of the names above.
bool is_update_bookkeeping(const std::filesystem::path& relative);

} // namespace ostrel::updater

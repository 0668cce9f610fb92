#pragma once

// Installing a verified update package (a ZIP archive of the program's folder) in place of the
// program's folder. The package is unpacked into a new folder beside the program's, on the same
// file system; only when every entry is out and the program's file is there does one exchange of
// the two names put the new folder in place (an atomic rename, with a two-step rename that puts
// the old folder back on failure where the file system cannot exchange). Until then the old
// program is untouched, and a failure removes what was unpacked. A folder this user cannot change
// is refused before anything is written. Blocks its thread.
//
// The package's entries are plain files and folders with relative names; an absolute name, a
// ".." step or a link is refused (nothing may land outside the new folder).

#include <filesystem>
#include <string>

#include "util/result.hpp"

namespace ostrel::updater {

Result<void> install_update_package(const std::filesystem::path& package, const std::filesystem::path& program_folder,
                                    const std::string& program_name);

} // namespace ostrel::updater

#pragma once

// Installing a verified update package (a ZIP archive of the program's files) over the program's
// folder, which holds other files too: the ones the program was shipped with, the local engine,
// and whatever the user put there. The package is unpacked into a hidden folder inside the
// program's folder first; a package that lacks the program, or a module that sits beside the
// program now, is refused then, before anything is changed. Each file the package holds then
// replaces its namesake with one rename (the old one kept in the previous version's folder until
// the new program starts: installed_files.hpp); of the files the last update installed (its list
// in the folder), those this package lacks are removed; nothing else in the folder is touched. A
// failure on the way puts every file back as it was. A folder this user cannot change is refused
// before anything is written. Blocks its thread.
//
// The package's entries are plain files and folders with relative names; an absolute name, a
// ".." step, a line break, a link or one of the update's own bookkeeping names is refused
// (nothing may land outside the folder or in the update's own records).

#include <filesystem>
#include <string>

#include "util/result.hpp"

namespace ostrel::updater {

Result<void> install_update_package(const std::filesystem::path& package, const std::filesystem::path& program_folder,
                                    const std::string& program_name);

} // namespace ostrel::updater

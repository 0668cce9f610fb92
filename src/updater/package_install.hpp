#pragma once

// Installing a verified update package (a ZIP archive of the program's files) over the program's
// folder, which holds other files too: the ones the program was shipped with, the local engine,
// and whatever the user put there. The package is unpacked into a hidden folder inside the
// program's folder first; a package that lacks the program, or a module that sits beside the
// program now, is refused then, before anything is changed. Each file the package holds then
// replaces its namesake with one rename (the old one kept in the previous version's folder until
// the new program starts: installed_files.hpp), the program last; of the files the last update
// installed (its list in the folder), those this package lacks are removed; nothing else in the
// folder is touched. The steps follow a plan written before the first of them (install_plan.hpp):
// a failure on the way puts every file back as it was, and an install cut off (a crash, a power
// cut) is finished or undone whole at the next start. A folder this user cannot change is refused
// before anything is written. Blocks its thread.
//
// The package's entries are plain files and folders with relative names; an absolute name, a
// ".." step, a line break, a link or one of the update's own bookkeeping names is refused
// (nothing may land outside the folder or in the update's own records).

#include <filesystem>
#include <string>

#include "updater/install_plan.hpp"
#include "util/result.hpp"

namespace ostrel::updater {

// `taken` is called after each change the install makes (the test flavour's hook stops it there).
Result<void> install_update_package(const std::filesystem::path& package, const std::filesystem::path& program_folder,
                                    const std::string& program_name, const StepTaken& taken = {});

// At start-up, before anything is loaded from the program's folder: an install cut off there is
// finished or undone (install_plan.hpp). Nothing is done for a folder no update may change.
void finish_interrupted_update(const std::filesystem::path& program_folder);

} // namespace ostrel::updater

#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// Moving, renaming and deleting, external files and root scans: rename_file, move_file,
// move_folder, move_to_trash, remove_from_index, create_folder, copy_external_file,
// move_external_file, scan_files_for_root, scan_directories_for_root and reveal_in_finder.
void bind_file_moves_commands(CommandHandlers& handlers);

} // namespace ostrel

#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The native file dialogs: pick_open_path, pick_save_path and pick_output_folder.
void bind_file_dialogs_commands(CommandHandlers& handlers);

} // namespace ostrel

#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The recipe folder of the application data folder: scan_config_folder, create_config_file,
// delete_config_file and list_app_data_config_files.
void bind_recipe_folder_commands(CommandHandlers& handlers);

} // namespace ostrel

#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The settings recovery and application data commands: get_config_recovery_state,
// dismiss_config_recovery, restore_config_backup, get_app_data_path.
void bind_app_data_commands(CommandHandlers& handlers);

} // namespace ostrel

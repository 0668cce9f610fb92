#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The editor and Ostrels-UI settings commands: get_editor_settings, update_editor_settings,
// get_ostrels_ui_settings, update_ostrels_ui_placement, update_ostrels_ui_shortcuts.
void bind_settings_commands(CommandHandlers& handlers);

} // namespace ostrel

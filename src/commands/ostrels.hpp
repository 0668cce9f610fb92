#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The recipe management commands: reload_ostrels, get_output_types, get_ostrel, list_ostrels,
// create_ostrel, update_ostrel, duplicate_ostrel and delete_ostrel_cmd.
void bind_ostrel_commands(CommandHandlers& handlers);

} // namespace ostrel

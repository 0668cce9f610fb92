#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// Distribution channel, install location, menu and clipboard commands.
void bind_app_core_commands(CommandHandlers& handlers);

} // namespace ostrel

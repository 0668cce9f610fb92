#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The deep-link commands: drain_pending_deeplink_imports and confirm_deeplink_import.
void bind_deeplink_commands(CommandHandlers& handlers);

} // namespace ostrel

#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// Stopping a running chat turn: cancel_chat.
void bind_cancel_commands(CommandHandlers& handlers);

} // namespace ostrel

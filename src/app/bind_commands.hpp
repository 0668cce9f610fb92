#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// Every feature's handlers, bound to their rows of the command table (defined with the commands).
CommandHandlers bind_all_commands();

} // namespace ostrel

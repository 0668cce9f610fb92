#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The recipe editor's checks: validate_ostrel_yaml, validate_ostrel and resolve_ostrel_chain.
void bind_ostrel_check_commands(CommandHandlers& handlers);

} // namespace ostrel

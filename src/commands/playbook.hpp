#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// Approving a playbook version: playbook_approve.
void bind_playbook_commands(CommandHandlers& handlers);

} // namespace ostrel

#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The page's playbook commands: playbook_inspect, playbook_approve, playbook_position
// (playbook.cpp); the five exception commands (playbook_exceptions.cpp); remediate_fragment
// (playbook_remediation.cpp).
void bind_playbook_commands(CommandHandlers& handlers);
void bind_playbook_exception_commands(CommandHandlers& handlers);
void bind_remediation_commands(CommandHandlers& handlers);

} // namespace ostrel

#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The readers of the cost log: get_cost_summary, get_document_cost.
void bind_cost_commands(CommandHandlers& handlers);

} // namespace ostrel

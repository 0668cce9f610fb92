#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The batch run of a recipe over a large document (execute_ostrel_batch), the retry of its
// failed sections (retry_ostrel_batch), both on the blocking pool, and the Stop of either
// (cancel_ostrel_batch, synchronous: it sets the flag and answers null at once).
void bind_ostrel_batch_commands(CommandHandlers& handlers);

} // namespace ostrel

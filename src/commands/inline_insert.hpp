#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// generate_inline_insert: the passage for the caret, as one JSON string.
void bind_inline_insert_commands(CommandHandlers& handlers);

} // namespace ostrel

#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The chunks of one document: chunk_document.
void bind_indexing_commands(CommandHandlers& handlers);

} // namespace ostrel

#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// bootstrap_document_memory: a document's first memory block, classified by a model and written
// into its front matter.
void bind_document_memory_commands(CommandHandlers& handlers);

} // namespace ostrel

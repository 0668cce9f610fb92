#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The chunks of one document (chunk_document) and the indexing status and control commands:
// document and index totals, the queue counts, the embedding models and the default model, and
// the worker's flags.
void bind_indexing_commands(CommandHandlers& handlers);

} // namespace ostrel

#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// Chunk embedding on request: embed_document_chunks.
void bind_embeddings_commands(CommandHandlers& handlers);

} // namespace ostrel

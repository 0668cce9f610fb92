#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// Search by meaning: search_chunks, find_similar_chunks and is_embedding_model_ready.
void bind_semantic_search_commands(CommandHandlers& handlers);

} // namespace ostrel

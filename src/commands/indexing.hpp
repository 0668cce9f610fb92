#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The chunks of one document (chunk_document) and the indexing status and control commands:
// document and index totals, the queue counts, the embedding models and the default model, and
// the worker's flags; with them the two groups below.
void bind_indexing_commands(CommandHandlers& handlers);

// notify_document_saved, index_document, reindex_document (indexing_documents.cpp).
void bind_document_indexing_commands(CommandHandlers& handlers);

// clear_all_embeddings, switch_embedding_model, start_indexing_worker (indexing_maintenance.cpp).
void bind_embedding_maintenance_commands(CommandHandlers& handlers);

} // namespace ostrel

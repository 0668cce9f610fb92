#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The document index and the health of the database: list_indexed_documents,
// get_database_stats, check_database_integrity, run_garbage_collection, get_document_by_path and
// get_document_path.
void bind_index_database_commands(CommandHandlers& handlers);

} // namespace ostrel

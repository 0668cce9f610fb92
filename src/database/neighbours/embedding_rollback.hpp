#pragma once

// Removal of one document's derived index data: its vectors, its embedding rows, its chunks and its
// index row. Garbage collection evicts documents with it; the indexing subsystem uses the same
// operations to undo an embedding made when a document was opened.

#include <string_view>

#include "util/result.hpp"

namespace ostrel {

class Database;

// Deletes the vectors of the document's chunks from every vector table that their
// `chunk_embeddings` rows name (so also the tables of earlier models), and those rows; the chunks
// stay. The ids go in groups of at most 500, so a document of any size stays below SQLite's limit
// on bound parameters. A stored table name that fails the name rule is skipped with a warning
// (once per group), and its rows in `chunk_embeddings` still go. One transaction: on a failure
// nothing is deleted and the error is SQLite's text.
Result<void> remove_document_embeddings(Database& database, std::string_view document_id);

// Removes everything the index holds for the document: first its embeddings
// (`remove_document_embeddings`), then its chunks and its `document_index` row (one transaction;
// the queue jobs go with the row by cascade). Never fails: each failure is logged as a warning and
// the next step still runs. Each step takes the lock for itself.
void rollback_embed_on_open(Database& database, std::string_view document_id);

} // namespace ostrel

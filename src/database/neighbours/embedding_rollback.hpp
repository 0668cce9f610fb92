#pragma once

// Removal of one document's derived index data: its vectors, its embedding rows, its chunks and its
// index row. Garbage collection and the discarding of drafts wipe documents with it, the folder
// watcher drops the rows of files that disappeared, and the embedding of an editor-only document
// for a chat turn undoes itself with it when it fails.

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

// Deletes the document's chunks, then its `document_index` row (its queue jobs go with the row by
// cascade), under one hold of the lock and without a transaction: a failure of the first statement
// skips the second, and the chunks deleted before a failure of the second stay deleted. Vectors are
// not touched. Fails with SQLite's text.
Result<void> delete_document_index_entry(Database& database, std::string_view document_id);

// Removes everything the index holds for the document: first its embeddings
// (`remove_document_embeddings`, which finds the vectors through the chunk rows, so it must come
// first), then `delete_document_index_entry`. Never fails: each failure is logged as a warning
// ("[EmbedOnOpen] rollback: removing embeddings failed: ..." or "[EmbedOnOpen] rollback: removing
// chunks/index row failed: ...", target ostrel_lib::services::embed_on_open) and the next step
// still runs. Each step takes the lock for itself.
void rollback_embed_on_open(Database& database, std::string_view document_id);

} // namespace ostrel

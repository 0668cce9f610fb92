#pragma once

// The chunk store: every indexed document's chunks in the `chunks` table, kept in step with its
// text by content hash.
//
// A sync chunks the text again and matches the new chunks to the stored rows by content hash:
// each new chunk claims the first unclaimed row with its hash, which is kept (its position,
// section path, offsets and token count rewritten); a chunk no row matches is inserted; every row
// left unclaimed is deleted, with its vector in the active vector table. A row's id never
// changes, so the vector stored under it stays valid for as long as the row lives, and after a
// small edit only the new chunks need embedding.
//
// A playbook (a document whose indexed file name ends in ".playbook.md") keeps no chunks and no
// vectors: every operation here that writes removes them instead.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "database/vec_tables.hpp"
#include "indexing/chunk_store/chunk_statements.hpp"
#include "indexing/chunking/chunk.hpp"
#include "util/result.hpp"

namespace ostrel {
class Connection;
class Database;
} // namespace ostrel

namespace ostrel::indexing {

struct ChunkSyncResult {
    std::vector<std::int64_t> unchanged_ids; // kept rows; their embeddings stay valid
    std::vector<std::int64_t> new_ids;       // inserted rows, without an embedding yet
    std::vector<std::int64_t> deleted_ids;   // rows no new chunk matched, deleted with their vectors
    std::uint64_t total_chunks = 0;          // the number of chunks the document has now
};

// Forgets what the last sync of the document left (see `sync_document_chunks`): called by every
// statement of the chunk store that inserts a row.
void forget_last_sync(std::string_view document_id);

// The chunks of a whole file text (front matter included): the body after the front matter, cut
// with the sizes every caller uses; `title` is the section path outside every heading. Offsets are
// relative to the body.
std::vector<Chunk> chunk_file_text(std::string_view text, std::string_view title);

// True when the document's indexed file is a playbook, after removing its vectors and chunks;
// false (and nothing done) for any other document and for one the index has no row for.
Result<bool> skip_playbook_document(Database& database, std::string_view document_id);

// Brings the stored rows of `document_id` in line with `chunks` as described above, on a
// connection whose lock the caller holds and inside a transaction the caller opened: several
// documents can share one transaction this way. Deleting a vector from `vec_table` may fail (the
// table missing, say) without failing the sync; the vector is then left to garbage collection.
// Any other failing statement fails the call, and the caller's transaction must then be rolled
// back.
Result<ChunkSyncResult> write_chunk_sync(Connection& connection, std::string_view document_id,
                                         const std::vector<Chunk>& chunks, const ChunkHashIndex& index,
                                         const std::optional<VecTableName>& vec_table);

// The same in a transaction of its own, under one hold of the database lock; a failure rolls it
// back, leaving the stored rows exactly as they were.
Result<ChunkSyncResult> write_chunk_sync(Database& database, std::string_view document_id,
                                         const std::vector<Chunk>& chunks, const ChunkHashIndex& index,
                                         const std::optional<VecTableName>& vec_table);

// The whole sync of one document's file text: the playbook test, the chunking (outside the
// lock), the stored rows' hash index, the active vector table (none when it cannot be resolved),
// then `write_chunk_sync` in one transaction. A playbook gives three empty lists and 0 chunks.
// The same text over the rows the last sync of the document in this process left (their ids and
// content hashes unchanged, no row inserted since) is answered without chunking it again: every
// row kept, nothing written. An edited long text over those rows is chunked again only around the
// edit, and only the rows that differ are written (chunk_edit_write.hpp); the rows and the answer
// are those of a sync from the whole text.
// Fails with the database's text; a failed sync changes nothing (a playbook's removal aside).
Result<ChunkSyncResult> sync_document_chunks(Database& database, std::string_view document_id, std::string_view text,
                                             std::string_view title);

// Work that follows a sync that inserted rows (queueing the embedding of the new chunks), run in
// the sync's own transaction so that both take one commit. It handles its own failures: a failed
// statement inside a transaction undoes that statement only.
using AfterNewChunks = std::function<void(Connection&, const ChunkSyncResult&)>;

// The same, with `after_new_chunks` run as said when the sync inserted rows.
Result<ChunkSyncResult> sync_document_chunks(Database& database, std::string_view document_id, std::string_view text,
                                             std::string_view title, const AfterNewChunks& after_new_chunks);

// How many syncs since the process started wrote an edit of the stored chunks instead of
// chunking the whole text: the evidence that a save after an edit took that way.
std::size_t edit_syncs();

// Replaces every chunk row of the document by the chunks of `text`: a delete, then one insert per
// chunk, not one transaction (a failure after the delete leaves the document with fewer chunks,
// or none, until the next sync). The deleted rows' vectors stay for garbage collection. Gives the
// inserted rows in chunk order; a playbook gives an empty list and keeps no rows.
Result<std::vector<DocumentChunk>> rechunk_document(Database& database, std::string_view document_id,
                                                    std::string_view text, std::string_view title);

} // namespace ostrel::indexing

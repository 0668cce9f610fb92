#pragma once

// Embedding on open: a document that exists only in the editor (a "virtual://" path) has no file,
// so neither the watcher nor the worker ever indexes it. At the start of a chat turn about it, its
// editor text is indexed here: an index row, its chunks, and vectors of the new chunks with the
// default embedding model, all within a time limit. The turn waits and then goes on whatever
// happened: this never fails.
//
// States of the document's index data:
//   absent    --call-->                 indexing (row written, chunks appear, vectors batch by batch)
//   indexing  --job done and marked-->  embedded (embed_status 'embedded', statistics, the event)
//   indexing  --failure, time-out, the row gone while embedding--> absent (the rollback)
//   embedded  --discard, garbage collection--> absent (the same rollback)
//
// The job runs on the blocking pool while the caller waits for it up to the limit. Every step of
// the job that writes, and every store of a batch of vectors, runs under the run's own lock after
// checking that the caller has not given up; the caller takes that lock to give up. So once the
// limit has struck (and the rollback begun), the abandoned job stores nothing more: it ends at its
// next step, which in practice is when the embedding provider answers.
//
// Only rows whose stored path begins with "virtual://" are written and rolled back: an id whose
// row belongs to a file (one not chunked yet, say) is left alone with a warning, since the
// rollback would delete that file's row and its queued jobs.
//
// Log target ostrel_lib::services::embed_on_open; every text begins with "[EmbedOnOpen] ".

#include <chrono>
#include <string_view>

#include "util/result.hpp"

namespace ostrel {
class App;
class Database;
} // namespace ostrel

namespace ostrel::indexing {

inline constexpr std::string_view kVirtualPathPrefix = "virtual://";

// The whole job's time limit, from the start of the call: the row, the chunking, the model, the
// provider, embedding and storing. Marking, statistics, the event and the rollback come after it.
inline constexpr std::chrono::milliseconds kEmbedOnOpenLimit{30000};

// Whether the chunks table holds a row of the document, or SQLite's error.
Result<bool> document_has_chunks(Database& database, std::string_view document_id);

// Indexes the editor text `content` (front matter included) of the editor-only document at `path`
// under `document_id` and `title`, as described above. Outcomes, in the log and the database:
// success (row 'indexed' and 'embedded', chunks, vectors, statistics recalculated,
// "indexing:document-embedded" with the id); a time-out, a failure ("buffer produced no chunks"
// among them) or a row that vanished meanwhile (all rolled back); a path or a stored row that is
// not editor-only (skipped with a warning, nothing written). `limit` is shortened only by tests.
void embed_document_on_open(App& app, Database& database, std::string_view document_id, std::string_view path,
                            std::string_view content, std::string_view title,
                            std::chrono::milliseconds limit = kEmbedOnOpenLimit);

} // namespace ostrel::indexing

#pragma once

// Bringing one document file into `document_index` for the page, and giving back its row.
//
// The file is the truth about its id. In order:
// 1. The id is the front matter's; without one, the path's index id (written into the file when
//    minting is asked), else a new id written into the file (only when minting is asked).
// 2. The path's row is re-keyed to that id when it holds another one.
// 3. When another row holds the id: a row whose file is gone is the same document moved, and is
//    pointed at this path; a row whose file exists makes this file a copy, which gets a new id
//    (minting asked and the id of the minted form) or is refused. The path's own row follows a
//    new id.
// 4. The row is written from the file's content and metadata, and must then carry the id the
//    file carries: otherwise the call fails, since a success would leave the row and the file
//    disagreeing. The file is read once at the start, and again only after the call wrote into
//    it (an id stamped or re-minted); the row and the chunks take content and metadata of the
//    version read last.
//    When the file carries its id (from the start, or once stamped) and there is nothing to
//    settle (the path's row, if any, holds that id, and no other row does), steps 2 to 4 and the
//    reading of the indexing switch are one joined transaction.
// 5. With automatic indexing on for the file, its text is chunked again and an embedding job is
//    queued for new chunks.
// Every statement takes the database lock for itself only (the row's write and its reading back
// share one transaction, joined with the row writes of the calls running at the same time, and the
// call returns once it committed); what a failed call wrote before its failure stays written.
// Every write into the file is preceded by the write guard's check.

#include <cstdint>
#include <string_view>

#include "database/records/document_index_entry.hpp"
#include "util/result.hpp"

namespace ostrel {
class Database;
class OstrelConfig;
class WriteGuard;
class WriteGuardCall;
} // namespace ostrel

namespace ostrel::document_files {

enum class MintIfMissing : std::uint8_t { No, Yes };

// Indexes the file at `path` (used exactly as given) as above and gives its row. The failures
// the page sees:
//   "index_file: no frontmatter.id and no document_index entry, mint_if_missing=false: <name>"
//   the guard's refusal, or the id helper's error (minting, stamping, re-minting)
//   "path <name> already indexed under id '<id>'; skipped"          (moved onto an indexed path)
//   "duplicate frontmatter id '<id>' (also at <other path>); skipped"
//   "could not re-mint duplicate id '<id>' for <name>; skipped"
//   "index row of <name> keeps id '<row id>' while the file carries '<file id>'; not indexed"
//   the read error of the file ("stream did not contain valid UTF-8" for bytes that are not
//   UTF-8), SQLite's message
//   "Failed to retrieve indexed document" (the row is not there after its write)
Result<DocumentIndexEntry> index_file(Database& database, const OstrelConfig& config, const WriteGuard& guard,
                                      std::string_view path, MintIfMissing mint);
// The same within a call that checks other paths too (the command's read check): the guard's
// protected folders are resolved once for all of them.
Result<DocumentIndexEntry> index_file(Database& database, const OstrelConfig& config, WriteGuardCall& guard,
                                      std::string_view path, MintIfMissing mint);

// True when automatic chunking never applies to `path`: a file under the system's temporary
// folder (compared by path components, after resolving both) or under a folder "ostrel-imports".
bool is_excluded_from_auto_chunking(std::string_view path);

} // namespace ostrel::document_files

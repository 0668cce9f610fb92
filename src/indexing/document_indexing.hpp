#pragma once

// Bringing the index of one document up to date on request, outside the queue's own flow.
//
// - After a save the page reports the file: its text is re-chunked at once (kept chunks keep their
//   vectors) and, only when new chunks were inserted, one embed job of priority 10 is queued for
//   the worker. Nothing is embedded here: this runs on the thread that dispatches the page's
//   synchronous commands, and must not wait for the embedding server.
// - Indexing a document now chunks its file afresh and embeds every chunk at once, without the
//   queue; re-indexing first removes the document's vectors from every vector table.
//
// None of them touches the worker's flags or other documents. Log target:
// ostrel_lib::commands::indexing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ostrel {
class App;
class Database;
class OstrelConfig;
} // namespace ostrel

namespace ostrel::indexing {

// The prefix of the refusal for a saved file the index has no row for.
inline constexpr std::string_view kDocumentNotIndexed = "Document not indexed: ";

// The steps after a save of the file at `file_path` (compared with the stored path exactly, as
// sent). Does nothing and succeeds when the path has a "/.config/" folder, the indexing switch is
// off or unreadable, the settings cannot be loaded, no indexing root holds the file, or its text is
// blank (the stored chunks then stay). Fails with "Document not indexed: " and SQLite's text when
// no row has the path, with the read error's text when the file is no regular file of at most
// kMaxChunkedFileBytes or not UTF-8, and with the synchronisation's text. A failure to queue the
// embed job is dropped.
Result<void> notify_document_saved(Database& database, const OstrelConfig& config, std::string_view file_path);

// Chunks the document's file again (all rows replaced) and embeds every chunk with the named model,
// else the default one. A file that is blank or unreadable gives 0 with nothing embedded. When at
// least one chunk was embedded, the document is marked embedded and "indexing:document-embedded"
// goes out with its id. Gives the number of chunks embedded; fails with the failed step's text (the
// vectors stored before a failed marking stay, and no event goes out).
Result<std::uint64_t> index_document(App& app, Database& database, std::string_view document_id,
                                     const std::optional<std::string>& model_name);

// Removes the document's vectors (failing with that text, nothing else done), then index_document.
Result<std::uint64_t> reindex_document(App& app, Database& database, std::string_view document_id,
                                       const std::optional<std::string>& model_name);

} // namespace ostrel::indexing

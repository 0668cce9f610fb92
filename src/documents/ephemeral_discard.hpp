#pragma once

// Dropping the index data of an ephemeral document: a "virtual://" draft that has no file yet, or
// a file that lies outside every workspace root (opened from elsewhere). A document inside a root
// and an old "ostrel://" row are never ephemeral. Files are never touched, and queue jobs, chat
// messages and draft snapshots of the document are left alone by this operation itself (the
// queue jobs go with the index row by the table's cascade).

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "settings/user_config.hpp"
#include "util/result.hpp"

namespace ostrel {
class Database;
}

namespace ostrel::documents {

// Removes a document's entry from the indexing service's cache of chunking results, so the next
// chunking of that id starts afresh. Never fails.
using ForgetChunkCacheEntry = std::function<void(std::string_view document_id)>;

// The body of `discard_ephemeral_document`. `key` is a document id or a path: the row whose id
// equals it wins over a row whose path equals it. `roots` are the user's workspace roots, or none
// when the settings could not be read, in which case documents on disk count as protected. For an
// ephemeral row, in this order: its embeddings, chunks and index row are removed (each failure
// only logged), `forget` drops its cache entry (when given), the indexing statistics are
// recalculated (a failure dropped), and the information "[Documents] discarded ephemeral doc
// index data for <id>" is logged. Fails only when the lookup fails; no row is success.
Result<void> discard_ephemeral_index_data(Database& database, const std::optional<std::vector<WorkspaceRoot>>& roots,
                                          std::string_view key, const ForgetChunkCacheEntry& forget = {});

} // namespace ostrel::documents

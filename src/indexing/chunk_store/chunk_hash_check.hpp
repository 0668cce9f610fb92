#pragma once

// Whether the stored chunks of a document still match a text, for callers that want to rely on
// the index for a document the user has open. One cache for the whole process remembers, per
// document, the fingerprint of the last text and title it was asked about and the content hashes
// their chunks give, so asking again about the same text chunks nothing. The cache has no size
// limit and lives as long as the process; an entry goes only with `forget_chunk_hashes`.

#include <string_view>

#include "util/result.hpp"

namespace ostrel {
class Database;
}

namespace ostrel::indexing {

// True when the multiset of content hashes stored for the document equals that of the chunks of
// `text` (a whole file text) with `title`; no chunks and no rows compare equal. Reads only; fails
// with the database's text. Section paths are no part of the hashes, so a change of title alone
// chunks again but can still answer true.
Result<bool> compare_chunk_hashes(Database& database, std::string_view document_id, std::string_view text,
                                  std::string_view title);

// Drops the document's cache entry, if any (for a document that is discarded).
void forget_chunk_hashes(std::string_view document_id);

// How often the check has chunked a text since the process started: the evidence that a
// repeated question is answered from the cache.
std::size_t chunk_hash_check_chunkings();

} // namespace ostrel::indexing

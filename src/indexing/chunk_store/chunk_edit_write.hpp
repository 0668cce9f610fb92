#pragma once

// The stored rows of a document brought in line with an edit of its chunks (`ChunkingEdit`,
// incremental_chunking.hpp), writing only what the edit touched: the rows ahead of the edit stay as
// they are, the rows behind it move by the change of place and length in one statement, and the
// chunks in between are matched to the rows they replace as `write_chunk_sync` matches them (a
// chunk claims the first unclaimed row with its content hash, in id order). The rows are left
// exactly as `write_chunk_sync` with the whole new chunk list would leave them, with the same
// answer.
//
// That holds only while the rows are those the last sync of the document left; the caller passes
// what it remembers of them and the writer checks it first. A hash of the edited chunks that rows
// ahead of or behind the edit also carry, in a number that changes, would move those rows' claims:
// the writer then declines too. Declining writes nothing.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "database/vec_tables.hpp"
#include "indexing/chunk_store/chunk_sync.hpp"
#include "indexing/chunking/incremental_chunking.hpp"
#include "util/result.hpp"

namespace ostrel {
class Connection;
}

namespace ostrel::indexing {

// What a sync remembers of the rows it left.
struct RememberedRows {
    std::uint64_t fingerprint = 0;             // see `stored_rows_fingerprint`
    std::vector<std::int64_t> ids_in_place_order;
};

// The fingerprint of the document's rows: their ids and content hashes, in no order.
Result<std::uint64_t> stored_rows_fingerprint(Connection& connection, std::string_view document_id);

// Writes `edit` on a connection whose lock the caller holds, inside the caller's transaction.
// Gives none, with nothing written, when the rows are not the remembered ones or the edit would
// move claims outside it; else the sync's answer, with each chunk's row in chunk order and the
// fingerprint of the rows it left in `written`. A failing statement fails the call (the caller
// rolls back).
Result<std::optional<ChunkSyncResult>> write_chunk_edit(Connection& connection, std::string_view document_id,
                                                        const RememberedRows& rows, const ChunkingEdit& edit,
                                                        const std::optional<VecTableName>& vec_table,
                                                        RememberedRows& written);

} // namespace ostrel::indexing

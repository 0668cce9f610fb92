#pragma once

// The k nearest vectors of a vec0 table by cosine distance, read straight from the table's stored
// chunks (each a blob of its vectors, one of their row ids and one of which slots hold a vector),
// without the copy of every chunk that sqlite-vec's own search makes for each query. It gives what
// sqlite-vec's exact search gives, in its order: the same distance arithmetic in single precision,
// the chunks in their stored order, within a chunk the k best taken one after another (of equal
// distances the later slot first), and the chunk's best merged into the running list (of equal
// distances the earlier chunk's first). A zero vector's distance is NaN, taken where sqlite-vec's
// comparisons take it.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "database/vec_tables.hpp"
#include "util/result.hpp"

namespace ostrel {
class Connection;
}

namespace ostrel::search {

struct ScannedNeighbour {
    std::int64_t row_id = 0;
    float distance = 0; // NaN for a zero vector
};

// The `k` nearest among the rows whose id is in `allowed` (sorted), nearest first. None when the
// table is not stored as this scan reads it (shadow tables missing, blobs of other sizes, another
// width than the query's): the caller then asks sqlite-vec itself. `k` is from 1 to 4096.
Result<std::optional<std::vector<ScannedNeighbour>>> scan_nearest_vectors(Connection& connection,
                                                                          const VecTableName& table,
                                                                          std::span<const float> query, std::size_t k,
                                                                          const std::vector<std::int64_t>& allowed);

} // namespace ostrel::search

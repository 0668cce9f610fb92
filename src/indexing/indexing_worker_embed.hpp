#pragma once

// What the worker's embed step needs of chunk embedding: vectors for a list of chunk ids,
// stored in the active vector table with their `chunk_embeddings` rows. One function, so that
// the embed step does not depend on how the embedding library is laid out.

#include <cstdint>
#include <vector>

#include "util/result.hpp"

namespace ostrel {
class Database;
}
namespace ostrel::engine {
class EmbeddingProvider;
}

namespace ostrel::indexing {

// Embeds the chunks `chunk_ids` (ids without a row are skipped) with `provider` in batches of
// 32 and stores each batch in one transaction: the vector in the active vector table and a
// `chunk_embeddings` row naming `model_id`. Gives the number of chunks stored. A provider
// failure gives "Failed to generate embeddings: " and the provider's text; the batches stored
// before it stay.
Result<std::uint64_t> embed_chunks_for_worker(Database& database, const std::vector<std::int64_t>& chunk_ids,
                                              engine::EmbeddingProvider& provider, std::int64_t model_id);

} // namespace ostrel::indexing

#pragma once

// Chunk embedding: stored chunks become vectors. For a list of chunk ids it reads the chunks'
// texts, sends the text that stands for each chunk to the embedding provider in batches of 32, and
// stores each batch's vectors in the active vector table with their `chunk_embeddings` rows, one
// transaction per batch. Batch k is stored before the texts of batch k + 1 are sent, and no
// database lock is held while a batch is at the engine, so other writers run between batches.
//
// It writes vectors and `chunk_embeddings` rows only: marking documents embedded and the queue
// are the callers' business.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/vec_tables.hpp"
#include "engine/embedding_provider.hpp"
#include "util/result.hpp"

namespace ostrel {
class Database;
}

namespace ostrel::embeddings {

// Chunks per provider call and per transaction.
inline constexpr std::size_t kEmbedBatchSize = 32;

// The message of a failed provider call; the full error adds ": " and the provider's text.
inline constexpr std::string_view kEmbedFailure = "Failed to generate embeddings";

// What is read of one chunk for embedding.
struct ChunkTextRow {
    std::int64_t id = 0;
    std::string content;
    std::optional<std::string> section_path;
};

// The rows of the chunks `chunk_ids`; ids without a row are missing, and the order is the
// database's. The ids are bound in groups of 500, so a document of any size stays below SQLite's
// limit on bound parameters. Fails with the database's text.
Result<std::vector<ChunkTextRow>> load_chunk_texts(Database& database, const std::vector<std::int64_t>& chunk_ids);

// Every chunk id of the document, embedded or not.
Result<std::vector<std::int64_t>> list_chunk_ids(Database& database, std::string_view document_id);

// Stores vector i for row i (as many as both lists hold) in `table`, replacing the chunk's earlier
// vector there, and its `chunk_embeddings` row for `model_id`, in one transaction: on a failure
// nothing of the batch stays, and the failure is the database's (or sqlite-vec's) text.
Result<void> store_chunk_embeddings(Database& database, const std::vector<ChunkTextRow>& rows,
                                    const std::vector<engine::EmbeddingVector>& vectors, const VecTableName& table,
                                    std::int64_t model_id);

// Embeds the chunks `chunk_ids` with `provider` and stores them as above; gives the number of
// chunks stored. No ids, or none that still exists, gives 0 without resolving the vector table or
// calling the provider. A text longer than the engine accepts is sent cut to fit
// (`fit_embedding_text`); the stored chunk stays whole. A provider failure fails with
// "Failed to generate embeddings: " and the provider's text; the batches stored before it stay.
Result<std::uint64_t> embed_chunks(Database& database, const std::vector<std::int64_t>& chunk_ids,
                                   engine::EmbeddingProvider& provider, std::int64_t model_id);

} // namespace ostrel::embeddings

#pragma once

// The reads and the one write behind the indexing status and control commands: a document's
// index state, the totals of the whole index, the embedding models and the default model. Each
// function takes the database lock once for all of its statements; failures are SQLite's
// message unless said otherwise.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "database/records/embedding_model.hpp"
#include "util/result.hpp"

namespace ostrel {
class Database;
}

namespace ostrel::indexing {

struct DocumentEmbeddingStats {
    std::string document_id;
    std::int64_t total_chunks = 0;
    std::int64_t embedded_chunks = 0;      // distinct chunks with an embedding row
    std::vector<std::string> models_used;  // distinct model names, in the database's order
};

// documentId, totalChunks, embeddedChunks, modelsUsed.
nlohmann::ordered_json to_json(const DocumentEmbeddingStats& stats);

struct IndexingStats {
    std::int64_t total_documents = 0;
    std::int64_t chunked_documents = 0;
    std::int64_t embedded_documents = 0;
    std::int64_t total_chunks = 0;
    std::int64_t embedded_chunks = 0;
    std::int64_t queue_pending = 0;
    std::int64_t queue_processing = 0;
};

// totalDocuments, chunkedDocuments, embeddedDocuments, totalChunks, embeddedChunks, queuePending,
// queueProcessing.
nlohmann::ordered_json to_json(const IndexingStats& stats);

// The three counts of one document; an id without chunks gives 0, 0 and no models.
Result<DocumentEmbeddingStats> load_document_embedding_stats(Database& database, std::string_view document_id);

// The `chunk_embeddings` rows of the document's chunks, in any vector table and of any model.
Result<std::int64_t> count_document_embeddings(Database& database, std::string_view document_id);

// The live pending and processing counts and the five stored counters, as stored; a read that
// fails (a missing counter row included) gives 0 and the reading goes on.
IndexingStats load_indexing_stats(Database& database);

// The models with is_available = 1, the default first, then by name in byte order.
Result<std::vector<EmbeddingModel>> list_available_embedding_models(Database& database);

// The first model marked default; "Query returned no rows" when none is.
Result<EmbeddingModel> query_default_embedding_model(Database& database);

// Makes `name` (exact, case-sensitive) the only default model, in one transaction: a refusal
// keeps the previous default. Refuses "Model not found: <name>" for a name no model has, and a
// model whose vectors do not fit the vector table in use (searches would compare vectors of two
// widths), pointing to switching the model, which re-embeds.
Result<void> set_default_model_by_name(Database& database, std::string_view name);

} // namespace ostrel::indexing

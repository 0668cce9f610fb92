#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel {

class Database;

// A summary of the database's size and contents, for diagnosis.
struct DatabaseStats {
    std::int64_t document_count = 0;  // rows of document_index
    std::int64_t chunk_count = 0;     // rows of chunks
    std::int64_t embedding_count = 0; // rows of chunk_embeddings
    std::int64_t message_count = 0;   // rows of chat_messages
    std::int64_t db_size_bytes = 0;   // page count times page size of the main file (the WAL not counted)

    bool operator==(const DatabaseStats&) const = default;
};

// Counts under one hold of the lock, so all numbers are of one moment. A query that fails fails the
// whole call with SQLite's message: a failure is never shown as a count of 0.
Result<DatabaseStats> collect_database_stats(Database& database);

// The JSON object: documentCount, chunkCount, embeddingCount, messageCount, dbSizeBytes.
nlohmann::ordered_json to_json(const DatabaseStats& stats);
inline void to_json(nlohmann::ordered_json& out, const DatabaseStats& stats) { out = to_json(stats); }

} // namespace ostrel

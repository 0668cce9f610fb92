#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel {

class Database;

// Problems of the document index, for diagnosis. The two orphan counts are exactly the rows that
// the orphan pass of garbage collection would delete.
struct IntegrityReport {
    std::int64_t orphaned_chunks = 0;     // chunks with neither their document row nor an indexed file_path
    std::int64_t orphaned_embeddings = 0; // chunk_embeddings rows whose chunk is gone
    std::int64_t pending_indexing = 0;    // document_index rows with index_status 'pending'
    std::int64_t indexing_errors = 0;     // document_index rows with index_status 'error'
    bool has_issues = false;              // orphaned chunks or orphaned embeddings exist

    bool operator==(const IntegrityReport&) const = default;
};

// Counts under one hold of the lock. A query that fails fails the whole call with SQLite's
// message: a report that could not be made never reads as "no issues".
Result<IntegrityReport> count_index_problems(Database& database);

// The JSON object: orphanedChunks, orphanedEmbeddings, pendingIndexing, indexingErrors, hasIssues.
nlohmann::ordered_json to_json(const IntegrityReport& report);
inline void to_json(nlohmann::ordered_json& out, const IntegrityReport& report) { out = to_json(report); }

} // namespace ostrel

/*
 * Turns four COUNT queries over the index tables into one report, and the report into JSON; a
 * query that fails returns early through OSTREL_TRY, so no partly filled report gets out.
 */
#include "database/index_problems.hpp"

#include "database/database.hpp"
#include "database/orphan_conditions.hpp"

namespace ostrel {

Result<IntegrityReport> count_index_problems(Database& database)
{
    auto connection = database.lock();
    IntegrityReport report;
    report.orphaned_chunks = OSTREL_TRY(connection->query_int64(str_cat("SELECT COUNT(*) FROM chunks WHERE ", k_orphaned_chunk_condition)));
    report.orphaned_embeddings = OSTREL_TRY(connection->query_int64(str_cat("SELECT COUNT(*) FROM chunk_embeddings WHERE ", k_orphaned_embedding_condition)));
    report.pending_indexing = OSTREL_TRY(connection->query_int64("SELECT COUNT(*) FROM document_index WHERE index_status = 'pending'"));
    report.indexing_errors = OSTREL_TRY(connection->query_int64("SELECT COUNT(*) FROM document_index WHERE index_status = 'error'"));
    // Pending and failed documents leave the flag alone: 0 orphans with 3 pending and 1 error
    // still gives false.
    report.has_issues = report.orphaned_chunks > 0 || report.orphaned_embeddings > 0;
    return report;
}

nlohmann::ordered_json to_json(const IntegrityReport& report)
{
    // ordered_json keeps insertion order, so the assignments below fix the key order of the
    // output.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["orphanedChunks"] = report.orphaned_chunks;
    out["orphanedEmbeddings"] = report.orphaned_embeddings;
    out["pendingIndexing"] = report.pending_indexing;
    out["indexingErrors"] = report.indexing_errors;
    out["hasIssues"] = report.has_issues;
    return out;
}

} // namespace ostrel

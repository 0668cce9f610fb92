/*
 * Turns the counts of one collection into a JSON object, adding the keys in the order the page is
 * to see them, since ordered_json keeps the order of insertion; counts of 0 are written too.
 */
#include "database/gc/garbage_collector.hpp"

namespace ostrel {

nlohmann::ordered_json to_json(const GCStats& stats)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["orphanedChunksRemoved"] = stats.orphaned_chunks_removed;
    out["orphanedEmbeddingsRemoved"] = stats.orphaned_embeddings_removed;
    out["staleIndexEntriesRemoved"] = stats.stale_index_entries_removed;
    out["orphanedVectorsRemoved"] = stats.orphaned_vectors_removed;
    out["inactiveVecTablesDropped"] = stats.inactive_vec_tables_dropped;
    out["orphanedQueueJobsRemoved"] = stats.orphaned_queue_jobs_removed;
    out["ephemeralDocsEvicted"] = stats.ephemeral_docs_evicted;
    out["vacuumRun"] = stats.vacuum_run;
    return out;
}

} // namespace ostrel

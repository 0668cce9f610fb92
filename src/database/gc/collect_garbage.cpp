/*
 * Runs the orphan pass first, then evicts index rows that have gone unused for the retention time.
 * An SQL query picks the candidates by age, and a second test in C++ decides by path which of them
 * may really go. Failures of the orphan pass or the candidate query end the call; after that,
 * trouble is only logged.
 */
#include <string>
#include <vector>

#include "database/database.hpp"
#include "database/gc/garbage_collector.hpp"
#include "database/gc/retention.hpp"
#include "database/indexing_stats_refresh.hpp"
#include "database/log_targets.hpp"
#include "util/log.hpp"
#include "database/neighbours/embedding_rollback.hpp"
#include "util/workspace_path.hpp"

namespace ostrel {

namespace {

struct EvictionCandidate {
    std::string id;
    std::string file_path;
};

// Index rows (not ostrel:// ones) whose last use is older than the retention. The last use is the
// first of last_accessed, updated_at, created_at that is set; a row with none of them is kept.
Result<std::vector<EvictionCandidate>> eviction_candidates(Database& database)
{
    auto connection = database.lock();
    auto query = OSTREL_TRY(connection->prepare(
        "SELECT id, file_path FROM document_index "
        "WHERE file_path NOT LIKE 'ostrel://%' "
        "AND COALESCE(last_accessed, updated_at, created_at) < datetime('now', ?1)"));
    // Binds "-30 days", so the last use is compared as text with the moment 30 days ago. A row
    // with no last_accessed but an updated_at 31 days old is a candidate.
    OSTREL_TRY_VOID(query.bind(1, retention_modifier()));
    std::vector<EvictionCandidate> candidates;
    while (OSTREL_TRY(query.step())) {
        auto id = query.get<std::string>(0);
        auto path = query.get<std::string>(1);
        if (id && path)
            candidates.push_back({std::move(*id), std::move(*path)});
    }
    return candidates;
}

// An empty list of roots gives false for any path, so a caller that passes an empty list, rather
// than none, makes unused rows with ordinary paths evictable.
bool is_inside_any_root(std::string_view path, const std::vector<std::string>& root_paths)
{
    for (const auto& root : root_paths) {
        if (path_starts_with(path, root))
            return true;
    }
    return false;
}

bool is_evictable(const EvictionCandidate& candidate, const std::optional<std::vector<std::string>>& root_paths)
{
    constexpr std::string_view k_virtual_scheme = "virtual://";
    if (candidate.file_path.size() > 9 && candidate.file_path.starts_with(k_virtual_scheme))
        return true;
    // Without roots the answer is no: it cannot be told whether the path lies outside the
    // workspace, so the row stays.
    return root_paths && !is_inside_any_root(candidate.file_path, *root_paths);
}

} // namespace

Result<GCStats> collect_garbage(Database& database, FileCheck file_check,
                                const std::optional<std::vector<std::string>>& root_paths)
{
    auto logger = log::get(k_gc_log_target);
    GCStats stats = OSTREL_TRY(remove_orphans(database, file_check));

    auto candidates = OSTREL_TRY(eviction_candidates(database));
    std::uint64_t evicted = 0;
    for (const auto& candidate : candidates) {
        if (!is_evictable(candidate, root_paths))
            continue;
        rollback_embed_on_open(database, candidate.id);
        ++evicted;
    }
    if (evicted > 0) {
        logger->info("GC: evicted {} ephemeral docs unused for {} days", evicted, k_gc_retention_days);
        // The evictions have already happened, so a failed refresh is logged and the counts are
        // still returned.
        if (auto refreshed = recalculate_indexing_stats(database); !refreshed)
            logger->warn("GC: stats recalculation after eviction failed: {}", refreshed.error().message());
    }
    stats.ephemeral_docs_evicted = evicted;
    return stats;
}

} // namespace ostrel

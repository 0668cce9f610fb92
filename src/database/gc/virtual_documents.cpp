/*
 * Clears out unsaved documents whose draft is gone. Expired snapshots are deleted first, then
 * index rows without a live snapshot are looked up and rolled back one by one, and the indexing
 * counters are refreshed if there were any.
 */
#include <string>
#include <vector>

#include "database/database.hpp"
#include "database/gc/garbage_collector.hpp"
#include "database/indexing_stats_refresh.hpp"
#include "database/log_targets.hpp"
#include "util/log.hpp"
#include "database/neighbours/embedding_rollback.hpp"

namespace ostrel {

namespace {

// virtual:// index rows that no live (not closed) draft snapshot holds.
Result<std::vector<std::string>> orphaned_virtual_documents(Database& database)
{
    auto connection = database.lock();
    // A closed snapshot does not protect its row: a draft closed yesterday loses its index row
    // now, while the snapshot itself stays until the retention has passed.
    auto query = OSTREL_TRY(connection->prepare(
        "SELECT id FROM document_index WHERE file_path LIKE 'virtual://%' "
        "AND file_path NOT IN (SELECT virtual_path FROM draft_snapshots WHERE closed_at IS NULL)"));
    std::vector<std::string> ids;
    while (OSTREL_TRY(query.step())) {
        if (auto id = query.get<std::string>(0))
            ids.push_back(std::move(*id));
    }
    return ids;
}

} // namespace

Result<std::uint64_t> prune_virtual_documents(Database& database, const std::filesystem::path& app_data_folder)
{
    auto logger = log::get(k_gc_log_target);
    // A failure here does not change which rows are pruned, because the query below ignores closed
    // snapshots whether or not they were deleted.
    if (auto expired = expire_closed_draft_snapshots(database, app_data_folder); !expired)
        logger->warn("GC: draft snapshot retention pass failed: {}", expired.error().message());

    auto ids = OSTREL_TRY(orphaned_virtual_documents(database));
    for (const auto& id : ids)
        rollback_embed_on_open(database, id);
    if (!ids.empty()) {
        logger->info("GC: wiped {} orphaned virtual:// docs (no live draft snapshot)", ids.size());
        if (auto refreshed = recalculate_indexing_stats(database); !refreshed)
            logger->warn("GC: stats recalculation after virtual wipe failed: {}", refreshed.error().message());
    }
    return static_cast<std::uint64_t>(ids.size());
}

} // namespace ostrel

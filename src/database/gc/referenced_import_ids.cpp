/*
 * Reads the import ids that draft snapshots still name, closed drafts included. An inner query
 * does the reading, and the outer function logs its failure and still hands the error on.
 */
#include "database/database.hpp"
#include "database/gc/garbage_collector.hpp"
#include "database/log_targets.hpp"
#include "util/log.hpp"

namespace ostrel {

namespace {

Result<std::set<std::string>> query_import_ids(Database& database)
{
    auto connection = database.lock();
    auto query = OSTREL_TRY(connection->prepare("SELECT import_id FROM draft_snapshots WHERE import_id IS NOT NULL"));
    std::set<std::string> ids;
    // A step that fails midway returns the error and drops the ids read so far, so a partial set
    // is not given out.
    while (OSTREL_TRY(query.step())) {
        if (auto id = query.get<std::string>(0))
            ids.insert(std::move(*id));
    }
    return ids;
}

} // namespace

Result<std::set<std::string>> read_referenced_import_ids(Database& database)
{
    auto ids = query_import_ids(database);
    if (!ids)
        log::get(k_gc_log_target)->warn("GC: could not read referenced import ids: {}", ids.error().message());
    return ids;
}

} // namespace ostrel

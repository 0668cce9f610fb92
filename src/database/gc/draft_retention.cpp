#include <string>
#include <vector>

#include "database/database.hpp"
#include "database/gc/garbage_collector.hpp"
#include "database/gc/retention.hpp"
#include "util/uuid.hpp"
#include "database/log_targets.hpp"
#include "util/log.hpp"
#include "database/neighbours/import_staging.hpp"

namespace ostrel {

namespace {

// Collects the import ids of the expired snapshots and deletes the snapshots, under one hold of
// the lock so that the ids are exactly those of the deleted rows.
Result<std::vector<std::string>> delete_expired_snapshots(Database& database)
{
    auto logger = log::get(k_gc_log_target);
    auto connection = database.lock();
    std::vector<std::string> import_ids;
    {
        auto query = OSTREL_TRY(connection->prepare(
            "SELECT import_id FROM draft_snapshots "
            "WHERE closed_at IS NOT NULL AND closed_at < datetime('now', ?1) AND import_id IS NOT NULL"));
        OSTREL_TRY_VOID(query.bind(1, retention_modifier()));
        while (OSTREL_TRY(query.step())) {
            if (auto id = query.get<std::string>(0))
                import_ids.push_back(std::move(*id));
        }
    }
    auto remove = OSTREL_TRY(connection->prepare(
        "DELETE FROM draft_snapshots WHERE closed_at IS NOT NULL AND closed_at < datetime('now', ?1)"));
    OSTREL_TRY_VOID(remove.bind(1, retention_modifier()));
    auto deleted = OSTREL_TRY(remove.execute());
    if (deleted > 0)
        logger->info("GC: dropped {} expired closed draft snapshots", deleted);
    return import_ids;
}

} // namespace

Result<void> expire_closed_draft_snapshots(Database& database, const std::optional<std::filesystem::path>& app_data_folder)
{
    auto import_ids = OSTREL_TRY(delete_expired_snapshots(database));
    if (!app_data_folder)
        return ok();
    // The folders are removed after the lock is released: file work does not hold up the database.
    // Only the canonical text of a real UUID names a folder, so no stored text can point elsewhere.
    for (const auto& import_id : import_ids) {
        auto uuid = parse_uuid_text(import_id);
        if (!uuid || *uuid == k_nil_uuid_text)
            continue;
        (void)discard_import_staging(*app_data_folder, *uuid);
    }
    return ok();
}

} // namespace ostrel

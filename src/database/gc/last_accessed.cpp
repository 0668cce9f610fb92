/*
 * Stamps the given documents with the current time, which eviction later reads as their last use.
 * Errors end here as a warning, so using a document does not fail because of its time stamp.
 */
#include "database/database.hpp"
#include "database/gc/garbage_collector.hpp"
#include "database/log_targets.hpp"
#include "util/log.hpp"

namespace ostrel {

namespace {

Result<void> touch_each(Connection& connection, std::span<const std::string> document_ids)
{
    // Prepared once and bound again for each id. An id without an index row updates nothing and is
    // no error.
    auto update = OSTREL_TRY(connection.prepare("UPDATE document_index SET last_accessed = datetime('now') WHERE id = ?1"));
    for (const auto& id : document_ids) {
        OSTREL_TRY_VOID(update.bind(1, id));
        OSTREL_TRY(update.execute());
    }
    return ok();
}

} // namespace

void touch_last_accessed(Database& database, std::span<const std::string> document_ids)
{
    if (document_ids.empty())
        return;
    auto connection = database.lock();
    if (auto touched = touch_each(*connection, document_ids); !touched)
        log::get(k_gc_log_target)->warn("GC: touch_last_accessed failed: {}", touched.error().message());
}

} // namespace ostrel

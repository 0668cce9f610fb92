/*
 * Adds a job to the indexing queue with a single upsert, so looking for a pending duplicate and
 * writing the row are one step.
 */
#include "documents/neighbours/indexing_queue.hpp"

#include "database/database.hpp"

namespace ostrel::documents {

Result<void> enqueue_indexing_job(Database& database, std::string_view document_id, std::string_view operation,
                                  std::int32_t priority, std::optional<std::int64_t> model_id)
{
    auto connection = database.lock();
    // The conflict rule covers pending rows only, so a row with another status does not block a
    // new job. With priority 5 pending, a request at 0 leaves 5 and one at 15 raises it.
    auto statement = OSTREL_TRY(connection->prepare(
        "INSERT INTO indexing_queue (document_id, operation, priority, model_id, status) "
        "VALUES (?1, ?2, ?3, ?4, 'pending') "
        "ON CONFLICT(document_id, operation) WHERE status = 'pending' "
        "DO UPDATE SET priority = MAX(priority, excluded.priority), "
        "model_id = COALESCE(excluded.model_id, model_id)"));
    OSTREL_TRY_VOID(statement.bind_all(document_id, operation, static_cast<std::int64_t>(priority), model_id));
    OSTREL_TRY(statement.execute());
    return ok();
}

} // namespace ostrel::documents

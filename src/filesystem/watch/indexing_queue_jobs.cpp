/*
 * Removes a document's chunks and then its index row under one database lock, binding the same id
 * to each statement; the first failure returns at once and skips the rest.
 */
#include "filesystem/watch/indexing_queue_jobs.hpp"

#include "database/database.hpp"

namespace ostrel::queue_ops {

Result<void> delete_document_index_entry(Database& database, std::string_view document_id)
{
    auto connection = database.lock();
    for (std::string_view sql : {"DELETE FROM chunks WHERE document_id = ?1", "DELETE FROM document_index WHERE id = ?1"}) {
        auto statement = OSTREL_TRY(connection->prepare(sql));
        OSTREL_TRY_VOID(statement.bind(1, document_id));
        OSTREL_TRY(statement.execute());
    }
    return ok();
}

} // namespace ostrel::queue_ops

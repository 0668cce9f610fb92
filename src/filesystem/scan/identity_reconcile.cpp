#include "filesystem/scan/identity_reconcile.hpp"

#include "database/database.hpp"
#include "filesystem/scan/id_location.hpp"
#include "filesystem/scan/scan_log.hpp"
#include "util/log.hpp"

namespace ostrel {

namespace {

// The tables whose `document_id` follows a re-keyed document, in the order they are updated.
constexpr std::string_view kRekeyStatements[] = {
    "UPDATE chunks SET document_id = ?1 WHERE document_id = ?2",
    "UPDATE indexing_queue SET document_id = ?1 WHERE document_id = ?2",
    "UPDATE chat_messages SET document_id = ?1 WHERE document_id = ?2",
    "UPDATE draft_snapshots SET document_id = ?1 WHERE document_id = ?2",
    "UPDATE request_cost_log SET document_id = ?1 WHERE document_id = ?2",
};

Result<void> run_rekey(Connection& connection, std::string_view sql, std::string_view new_id, std::string_view old_id)
{
    auto statement = OSTREL_TRY(connection.prepare(sql));
    OSTREL_TRY_VOID(statement.bind_all(new_id, old_id));
    OSTREL_TRY(statement.execute());
    return ok();
}

} // namespace

Result<ReconcileOutcome> reconcile_document_identity(Database& database, std::string_view path,
                                                     std::string_view index_id, std::string_view disk_id)
{
    auto logger = log::get(k_file_scanner_log_target);
    auto connection = database.lock();
    // Rolled back on every way out but the commit below.
    auto transaction = OSTREL_TRY(Transaction::begin(*connection));
    const IdLocation location = OSTREL_TRY(find_live_path_for_id(*connection, disk_id, path));
    if (location.kind == IdLocation::Kind::StaleRow) {
        logger->warn("not adopting disk id {} for {} — id belongs to a stale moved-file row; keeping DB id {}",
                     disk_id, path, index_id);
        return ReconcileOutcome::Declined;
    }
    if (location.kind == IdLocation::Kind::LiveFile) {
        logger->warn("not adopting disk id {} for {} — id is held by live file {} (genuine duplicate); keeping DB id {}",
                     disk_id, path, location.live_path, index_id);
        return ReconcileOutcome::Declined;
    }
    // The rows that refer to the document change after the row itself: foreign keys are checked
    // once all of them point at the new id.
    OSTREL_TRY_VOID(connection->execute_batch("PRAGMA defer_foreign_keys = 1"));
    auto rekey_index = OSTREL_TRY(connection->prepare("UPDATE document_index SET id = ?1 WHERE id = ?2"));
    OSTREL_TRY_VOID(rekey_index.bind_all(disk_id, index_id));
    const std::int64_t updated = OSTREL_TRY(rekey_index.execute());
    if (updated != 1)
        return fail("reconcile aborted: expected exactly 1 document_index row for id ", index_id, " (", path,
                    "), updated ", updated);
    for (std::string_view sql : kRekeyStatements)
        OSTREL_TRY_VOID(run_rekey(*connection, sql, disk_id, index_id));
    OSTREL_TRY_VOID(transaction.commit());
    logger->info("reconciled document identity for {}: index re-keyed {} → {} (disk frontmatter is authoritative)",
                 path, index_id, disk_id);
    return ReconcileOutcome::Rekeyed;
}

} // namespace ostrel

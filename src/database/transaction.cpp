/*
 * Opens, commits and rolls back a transaction on a borrowed connection. A non-null `m_connection`
 * means this guard still has to end it, so commit, failure and destruction between them end it
 * once.
 */
#include "database/transaction.hpp"

#include "database/connection.hpp"
#include "database/log_targets.hpp"
#include "util/log.hpp"

namespace ostrel {

Result<Transaction> Transaction::begin(Connection& connection, TransactionMode mode)
{
    OSTREL_TRY_VOID(connection.execute_batch(mode == TransactionMode::Immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED"));
    return Transaction(connection);
}

Transaction::Transaction(Transaction&& other) noexcept
    : m_connection(other.m_connection)
{
    // Otherwise the source's destructor would roll back the transaction the new guard now holds.
    other.m_connection = nullptr;
}

Transaction::~Transaction()
{
    roll_back();
}

Result<void> Transaction::commit()
{
    if (m_connection == nullptr)
        return fail("cannot commit: the transaction has already ended");
    auto committed = m_connection->execute_batch("COMMIT");
    if (!committed) {
        // COMMIT can fail and leave the transaction open, for example when the database is busy.
        roll_back();
        return committed;
    }
    m_connection = nullptr;
    return ok();
}

void Transaction::roll_back()
{
    if (m_connection == nullptr)
        return;
    // SQLite ends the transaction by itself after some errors (a full disk, an interrupt); only an
    // open one is rolled back.
    if (m_connection->in_transaction()) {
        if (auto rolled_back = m_connection->execute_batch("ROLLBACK"); !rolled_back)
            log::get(k_database_log_target)->error("Rollback failed: {}", rolled_back.error().message());
    }
    // Cleared even after a failed ROLLBACK, so it is not tried again.
    m_connection = nullptr;
}

} // namespace ostrel

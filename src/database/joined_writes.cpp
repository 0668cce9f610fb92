#include "database/joined_writes.hpp"

#include <exception>
#include <optional>

#include "database/connection.hpp"
#include "database/database.hpp"
#include "database/transaction.hpp"

namespace ostrel {

struct JoinedWrites::Waiting {
    const Work* work;
    std::optional<Result<void>> outcome; // set by the batch that ran the work
    bool answered = false;               // set once that batch committed or failed
};

namespace {

Result<void> run_guarded(const JoinedWrites::Work& work, Connection& connection)
{
    try {
        return work(connection);
    } catch (const std::exception& error) {
        return fail(error.what());
    } catch (...) {
        return fail("unknown error");
    }
}

// Runs one work inside a savepoint; on its failure only what it wrote is undone.
Result<void> run_in_savepoint(const JoinedWrites::Work& work, Connection& connection)
{
    OSTREL_TRY_VOID(connection.execute_batch("SAVEPOINT joined_write"));
    Result<void> outcome = run_guarded(work, connection);
    // SQLite ends the whole transaction by itself after some errors (a full disk, an I/O error):
    // then there is no savepoint left to go back to, and the batch's caller sees it.
    if (!outcome && connection.in_transaction())
        (void)connection.execute_batch("ROLLBACK TO joined_write");
    if (connection.in_transaction())
        (void)connection.execute_batch("RELEASE joined_write");
    return outcome;
}

} // namespace

void JoinedWrites::run_batch(Database& database, const std::vector<Waiting*>& batch)
{
    auto locked = database.lock();
    std::optional<Transaction> transaction;
    // Whether a work that succeeded has its writes in the open transaction.
    bool holds_writes = false;
    for (Waiting* waiting : batch) {
        if (!transaction) {
            auto begun = Transaction::begin(*locked, TransactionMode::Immediate);
            if (!begun) {
                // This work and those after it are not run; the earlier ones failed and hold nothing.
                for (Waiting* other : batch)
                    if (!other->outcome)
                        other->outcome = Unexpected(begun.error());
                return;
            }
            transaction.emplace(std::move(*begun));
        }
        if (!holds_writes) {
            // Nothing of the batch is in the transaction yet, so the transaction itself serves as
            // this work's savepoint: its failure rolls back only its own writes. A savepoint would
            // copy every page the work changes into its journal first, about a sixth of indexing
            // one note, and most batches hold one work.
            waiting->outcome = run_guarded(*waiting->work, *locked);
            if (!*waiting->outcome) {
                transaction.reset();
                continue;
            }
            holds_writes = true;
        } else {
            waiting->outcome = run_in_savepoint(*waiting->work, *locked);
        }
        if (!locked->in_transaction()) {
            // The transaction is gone with the writes of every earlier work: none of them holds,
            // and the works not run yet are not run.
            const Error lost = waiting->outcome->has_value() ? Error("the transaction ended unexpectedly")
                                                             : waiting->outcome->error();
            for (Waiting* other : batch)
                if (!other->outcome || other->outcome->has_value())
                    other->outcome = Unexpected(lost);
            return;
        }
    }
    if (!transaction)
        return;
    if (auto committed = transaction->commit(); !committed)
        for (Waiting* waiting : batch)
            if (waiting->outcome->has_value())
                waiting->outcome = Unexpected(committed.error());
}

Result<void> JoinedWrites::run(Database& database, const Work& work)
{
    Waiting mine{&work, std::nullopt, false};
    std::unique_lock lock(m_mutex);
    m_waiting.push_back(&mine);
    while (!mine.answered) {
        if (m_leading) {
            m_batch_ended.wait(lock);
            continue;
        }
        m_leading = true;
        std::vector<Waiting*> batch;
        batch.swap(m_waiting);
        lock.unlock();
        try {
            run_batch(database, batch);
        } catch (const std::exception& error) {
            // Whatever the batch had not settled fails; its transaction was rolled back.
            for (Waiting* waiting : batch)
                if (!waiting->outcome || waiting->outcome->has_value())
                    waiting->outcome = fail(error.what());
        }
        lock.lock();
        for (Waiting* waiting : batch)
            waiting->answered = true;
        ++m_batches;
        m_leading = false;
        m_batch_ended.notify_all();
    }
    return std::move(*mine.outcome);
}

std::uint64_t JoinedWrites::batches() const
{
    std::lock_guard lock(m_mutex);
    return m_batches;
}

std::size_t JoinedWrites::waiting() const
{
    std::lock_guard lock(m_mutex);
    return m_waiting.size();
}

} // namespace ostrel

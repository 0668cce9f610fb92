#pragma once

// The writes of concurrent callers joined into one transaction (a group commit).
//
// A caller hands its work and waits. Whichever caller finds no batch running takes every work
// waiting at that moment, its own among them, and runs them one after the other under one hold of
// the database lock, in one transaction ("BEGIN IMMEDIATE"), each inside a savepoint of its own:
// a work that fails is rolled back to its savepoint and fails only its own call, the others stay.
// (Until a work has succeeded, the transaction itself stands in for the savepoint: a failure
// rolls it back and the next work begins a new one.)
// One commit then ends the batch, and every caller of it is answered only after that commit (with
// the commit's failure, when it fails: nothing of the batch is then kept). Callers that arrive
// while a batch runs wait for it, and the next batch takes them all at once.
//
// Commits of many small writes side by side (one row for each file of a first index) so cost one
// commit per batch in place of one per write. A work runs on whichever thread leads the batch and
// must use only the connection it is given (never a statement function of `Database`, whose lock
// the batch holds).

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "util/result.hpp"

namespace ostrel {

class Connection;
class Database;

class JoinedWrites {
public:
    using Work = std::function<Result<void>(Connection&)>;

    // Runs `work` as said above and gives its outcome once the batch that held it ended.
    Result<void> run(Database& database, const Work& work);

    // How many batches ended since the start: the evidence that writes were joined.
    std::uint64_t batches() const;
    // How many calls wait for a batch to take them now.
    std::size_t waiting() const;

private:
    struct Waiting;
    void run_batch(Database& database, const std::vector<Waiting*>& batch);

    mutable std::mutex m_mutex;
    std::condition_variable m_batch_ended;
    std::vector<Waiting*> m_waiting;
    bool m_leading = false;
    std::uint64_t m_batches = 0;
};

} // namespace ostrel

#pragma once

// The background indexing worker: the one consumer of the indexing queue.
//
// States and transitions:
// - created: not running, not paused, no current job (id 0), job counter 0, run lock free.
// - start (`run_indexing_worker`, from any caller): stopped -> running. The running flag is set
//   by an atomic exchange; a start while it is set changes nothing, so two starts close together
//   never run two loops. A start that comes after a stop but before the loop has noticed it keeps
//   that loop alive instead of making a second one.
// - stop (`stop()`): clears the running flag; the loop ends at its next turn and then logs
//   "Indexing worker stopped", recalculates the indexing statistics and emits "indexing:stats".
//   Nobody waits for that; `wait_for_worker_idle` waits only for the job in hand.
// - pause and resume set and clear the paused flag; a paused loop takes no job. A start does not
//   clear it.
// The loop runs as turns on the runtime's timers, one every 500 ms, so between turns it holds no
// thread, and it ends with the runtime at exit. A turn takes the run lock for as long as it works
// on one job; maintenance that must not overlap a job clears the running flag (or sets paused) and
// then calls `wait_for_worker_idle`.
//
// The queue's jobs themselves (chunking, embedding) are carried out by the indexing subsystem's
// job step; until it is built, a turn only keeps the loop alive and notices a stop.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include <nlohmann/json.hpp>

#include "runtime/runtime.hpp"
#include "util/result.hpp"

namespace ostrel {

class App;

class IndexingWorker {
public:
    IndexingWorker() = default;
    IndexingWorker(const IndexingWorker&) = delete;
    IndexingWorker& operator=(const IndexingWorker&) = delete;

    bool is_running() const { return m_running.load(); }
    bool is_paused() const { return m_paused.load(); }
    // The id of the job the loop works on, 0 when none.
    std::int64_t current_job_id() const { return m_current_job_id.load(); }
    // Jobs the loop has taken since the program started.
    std::uint64_t jobs_taken() const { return m_jobs_taken.load(); }

    // Clears the running flag by an atomic exchange; true when it was set.
    bool stop() { return m_running.exchange(false); }
    void pause() { m_paused.store(true); }
    void resume() { m_paused.store(false); }

private:
    friend Result<void> run_indexing_worker(App& app, std::shared_ptr<IndexingWorker> worker);
    friend void wait_for_worker_idle(IndexingWorker& worker);
    friend void run_worker_turn(App& app, const std::shared_ptr<IndexingWorker>& worker);

    std::atomic<bool> m_running{false};
    std::atomic<bool> m_paused{false};
    std::atomic<std::int64_t> m_current_job_id{0};
    std::atomic<std::uint64_t> m_jobs_taken{0};
    std::mutex m_run_lock; // held by a turn while it works on a job

    std::mutex m_loop_mutex;  // guards the two fields below
    bool m_loop_alive = false; // a loop's turns are scheduled
    TimerHandle m_turns;
};

// Starts the worker's loop when its running flag was clear; success at once when it was set.
// The loop goes on as timer turns after this returns (see above); the caller does not wait.
Result<void> run_indexing_worker(App& app, std::shared_ptr<IndexingWorker> worker);

// Comes back once the loop is not inside a job (at once when no loop runs). Blocks the calling
// thread for at most the rest of the job in hand.
void wait_for_worker_idle(IndexingWorker& worker);

// The payload of "indexing:stats": isRunning, isPaused, queuePending, queueProcessing,
// totalIndexed, in this order.
nlohmann::ordered_json worker_stats_event(bool running, bool paused, std::int64_t pending, std::int64_t processing,
                                          std::int64_t total_indexed);

} // namespace ostrel

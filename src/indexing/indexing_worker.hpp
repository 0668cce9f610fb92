#pragma once

// The background indexing worker: the one consumer of the indexing queue. It takes one job at a
// time, carries it out (chunk, embed, reindex, delete) and records the outcome in the queue; a
// failed job gets up to three attempts with a growing pause, and while the embedding model is
// missing or its server fails the loop pauses longer before it reads the queue again.
//
// States and transitions:
// - created: not running, not paused, no current job (id 0), run lock free.
// - start (`run_indexing_worker`, from any caller): stopped -> running. The running flag is set
//   by an atomic exchange; a start while it is set changes nothing. A start that comes after a
//   stop but before the loop has noticed it keeps that loop alive instead of making a second
//   one, so a job the old loop still holds is never reset and run twice.
// - stop (`stop()`): clears the running flag; the loop ends at its next turn, or right after a
//   claim (the claimed job goes back uncounted). A job under way finishes first.
// - pause and resume set and clear the paused flag; a paused loop claims nothing. A start does
//   not clear it.
// - exit: once the runtime stops, a claimed job goes back uncounted and no turn follows.
//
// The loop is a chain of turns: each turn runs on the runtime's blocking pool (file reads, chunk
// syncs, embedding requests and statements all block) and schedules the next one on the runtime's
// timers, so between turns it holds no thread, and no task of the worker pool ever waits for it.
// The run lock is held from just before a claimed job's work starts until its outcome is
// recorded and reported; maintenance that must not overlap a job clears the running flag (or
// sets paused) and then calls `wait_for_worker_idle`.
//
// Events: "indexing:progress", "indexing:stats", "indexing:document-embedded" (the document id
// as a bare JSON string). Log target: ostrel_lib::services::indexing_worker.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel {

class App;

// The loop's pauses. The program uses the defaults; tests shrink them so that they wait no real
// seconds. The back-off after attempt n is 2^n times `backoff_second`; its log record still names
// 2^n seconds.
struct WorkerTimings {
    std::chrono::milliseconds idle_poll{2000};          // after an empty read of the queue
    std::chrono::milliseconds between_jobs{100};        // after every job
    std::chrono::milliseconds paused_poll{500};         // per turn while paused
    std::chrono::milliseconds claim_error_pause{5000};  // after a failed claim
    std::chrono::milliseconds model_not_ready{30000};   // the embedding model missing or its server failing
    std::chrono::milliseconds backoff_second{1000};
};

class IndexingWorker {
public:
    explicit IndexingWorker(WorkerTimings timings = {}) : m_timings(timings) {}
    IndexingWorker(const IndexingWorker&) = delete;
    IndexingWorker& operator=(const IndexingWorker&) = delete;

    bool is_running() const { return m_running.load(); }
    bool is_paused() const { return m_paused.load(); }
    // The id of the job the loop has claimed and not yet finished, 0 when none.
    std::int64_t current_job_id() const { return m_current_job_id.load(); }

    // Clears the running flag by an atomic exchange; true when it was set.
    bool stop() { return m_running.exchange(false); }
    void pause() { m_paused.store(true); }
    void resume() { m_paused.store(false); }

    const WorkerTimings& timings() const { return m_timings; }

private:
    friend Result<void> run_indexing_worker(App& app, std::shared_ptr<IndexingWorker> worker);
    friend void wait_for_worker_idle(IndexingWorker& worker);
    friend class WorkerLoop;

    // The run lock. It is entered on one thread of the blocking pool and may be left on another,
    // and the loop never waits for it: a maintenance command only waits until it is free.
    void enter_job();
    void leave_job();

    const WorkerTimings m_timings;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_paused{false};
    std::atomic<std::int64_t> m_current_job_id{0};

    std::mutex m_run_mutex;
    std::condition_variable m_run_idle;
    bool m_in_job = false;

    std::mutex m_loop_mutex;
    bool m_loop_alive = false; // a loop's turns are scheduled or running
};

// Starts the worker's loop when its running flag was clear; success at once when it was set.
// Resets the jobs a previous run left 'processing' first: when that fails, the worker stops
// again ("Indexing worker stopped", a final "indexing:stats") and the error is the result. The
// loop then goes on as turns after this returns; the caller does not wait for it.
Result<void> run_indexing_worker(App& app, std::shared_ptr<IndexingWorker> worker);

// Comes back once the loop is not inside a job (at once when no loop runs). Blocks the calling
// thread for at most the rest of the job in hand.
void wait_for_worker_idle(IndexingWorker& worker);

// The payload of "indexing:stats": isRunning, isPaused, queuePending, queueProcessing,
// totalIndexed, in this order.
nlohmann::ordered_json worker_stats_event(bool running, bool paused, std::int64_t pending, std::int64_t processing,
                                          std::int64_t total_indexed);

} // namespace ostrel

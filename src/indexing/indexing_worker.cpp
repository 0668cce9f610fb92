#include "indexing/indexing_worker.hpp"

#include <chrono>

#include "database/database.hpp"
#include "database/indexing_stats_refresh.hpp"
#include "shell/app.hpp"
#include "util/log.hpp"

namespace ostrel {

namespace {

constexpr std::chrono::milliseconds kTurnInterval{500};

auto logger() { return log::get("ostrel_lib::services::indexing_worker"); }

// The stored counter of embedded documents; 0 when it cannot be read.
std::int64_t read_embedded_documents_stat(Database& database)
{
    auto connection = database.lock();
    auto statement = connection->prepare("SELECT value FROM indexing_stats WHERE key = 'embedded_documents'");
    if (!statement)
        return 0;
    auto row = statement->step();
    if (!row || !*row)
        return 0;
    return statement->get<std::optional<std::int64_t>>(0).value_or(std::nullopt).value_or(0);
}

// What a loop does once it has ended.
void finish_loop(App& app)
{
    logger()->info("Indexing worker stopped");
    std::int64_t total_indexed = 0;
    if (auto database = app.services().try_get<Database>()) {
        if (auto refreshed = recalculate_indexing_stats(*database); !refreshed)
            logger()->warn("Stats recalc on worker stop failed: {}", refreshed.error().message());
        total_indexed = read_embedded_documents_stat(*database);
    }
    app.emit("indexing:stats", worker_stats_event(false, false, 0, 0, total_indexed));
}

} // namespace

// One turn of the loop: ends the loop when the running flag is clear.
void run_worker_turn(App& app, const std::shared_ptr<IndexingWorker>& worker)
{
    {
        std::lock_guard guard(worker->m_loop_mutex);
        if (!worker->m_loop_alive)
            return;
        if (worker->m_running.load())
            return; // taking and carrying out a job is the indexing subsystem's job step
        worker->m_loop_alive = false;
        worker->m_turns.cancel();
    }
    finish_loop(app);
}

Result<void> run_indexing_worker(App& app, std::shared_ptr<IndexingWorker> worker)
{
    std::lock_guard guard(worker->m_loop_mutex);
    if (worker->m_running.exchange(true))
        return ok();
    if (worker->m_loop_alive)
        return ok(); // the loop had not yet noticed the stop; it goes on
    worker->m_loop_alive = true;
    logger()->info("Indexing worker started");
    // The turns hold the worker; the App outlives every timer of its runtime.
    worker->m_turns = app.runtime().every(kTurnInterval, kTurnInterval,
                                          [&app, worker] { run_worker_turn(app, worker); });
    return ok();
}

void wait_for_worker_idle(IndexingWorker& worker)
{
    std::lock_guard idle(worker.m_run_lock);
}

nlohmann::ordered_json worker_stats_event(bool running, bool paused, std::int64_t pending, std::int64_t processing,
                                          std::int64_t total_indexed)
{
    nlohmann::ordered_json payload;
    payload["isRunning"] = running;
    payload["isPaused"] = paused;
    payload["queuePending"] = pending;
    payload["queueProcessing"] = processing;
    payload["totalIndexed"] = total_indexed;
    return payload;
}

} // namespace ostrel

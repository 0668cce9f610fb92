#include "indexing/indexing_worker.hpp"

#include <optional>
#include <string>

#include "database/database.hpp"
#include "database/indexing_stats_refresh.hpp"
#include "filesystem/watch/dispatch_statements.hpp"
#include "indexing/indexing_worker_jobs.hpp"
#include "indexing/indexing_worker_statements.hpp"
#include "indexing_queue/indexing_queue.hpp"
#include "shell/app.hpp"
#include "util/log.hpp"

namespace ostrel {

namespace {

using indexing::IndexingJob;

constexpr int kEmbedJobsPerRecalc = 10;

auto logger() { return log::get("ostrel_lib::services::indexing_worker"); }

std::int64_t embedded_documents_or_zero(Database& database)
{
    return read_embedded_documents_stat(database).value_or(0);
}

// What a loop does once it has ended (or could not start).
void report_stopped(App& app, Database* database)
{
    logger()->info("Indexing worker stopped");
    app.emit("indexing:stats", worker_stats_event(false, false, 0, 0, database ? embedded_documents_or_zero(*database) : 0));
}

void recalculate_logged(Database& database, const char* failure)
{
    if (auto refreshed = recalculate_indexing_stats(database); !refreshed)
        logger()->warn("{}{}", failure, refreshed.error().message());
}

} // namespace

void IndexingWorker::enter_job()
{
    std::lock_guard guard(m_run_mutex);
    m_in_job = true;
}

void IndexingWorker::leave_job()
{
    {
        std::lock_guard guard(m_run_mutex);
        m_in_job = false;
    }
    m_run_idle.notify_all();
}

void wait_for_worker_idle(IndexingWorker& worker)
{
    std::unique_lock guard(worker.m_run_mutex);
    worker.m_run_idle.wait(guard, [&] { return !worker.m_in_job; });
}

// One loop of the worker: its turns, each on the blocking pool, chained through the runtime's
// timers. It holds the App (which outlives every task of its runtime), the worker and the
// database for as long as a turn is scheduled.
class WorkerLoop : public std::enable_shared_from_this<WorkerLoop> {
public:
    WorkerLoop(App& app, std::shared_ptr<IndexingWorker> worker, std::shared_ptr<Database> database)
        : m_app(app), m_worker(std::move(worker)), m_database(std::move(database))
    {
    }

    // Runs the next turn after `delay`; nothing once the runtime has stopped.
    void schedule(std::chrono::milliseconds delay)
    {
        auto self = shared_from_this();
        if (delay.count() <= 0) {
            m_app.runtime().spawn_blocking([self] { self->turn(); });
            return;
        }
        m_app.runtime().after(delay, [self] { self->m_app.runtime().spawn_blocking([self] { self->turn(); }); });
    }

private:
    // Ends the loop when the running flag is clear; false when a start came in meanwhile, so the
    // loop goes on.
    bool end_if_stopped()
    {
        if (m_worker->m_running.load())
            return false;
        if (m_embed_jobs_since_recalc != 0) {
            m_embed_jobs_since_recalc = 0;
            recalculate_logged(*m_database, "Stats recalc on worker stop failed: ");
        }
        // Under the loop mutex, so that a start either keeps this loop or comes after its report.
        std::lock_guard guard(m_worker->m_loop_mutex);
        if (m_worker->m_running.load())
            return false;
        m_worker->m_loop_alive = false;
        report_stopped(m_app, m_database.get());
        return true;
    }

    void turn()
    {
        if (end_if_stopped())
            return;
        const WorkerTimings& timings = m_worker->timings();
        if (m_worker->m_paused.load())
            return schedule(timings.paused_poll);

        auto claimed = indexing::claim_next_job(*m_database);
        if (!claimed) {
            logger()->error("Failed to dequeue job: {}", claimed.error().message());
            return schedule(timings.claim_error_pause);
        }
        if (!*claimed) {
            if (m_embed_jobs_since_recalc != 0) {
                m_embed_jobs_since_recalc = 0;
                recalculate_logged(*m_database, "Stats recalc on queue drain failed: ");
            }
            return schedule(timings.idle_poll);
        }
        const IndexingJob job = std::move(**claimed);

        m_worker->m_current_job_id.store(job.id);
        indexing::emit_job_progress(m_app, job, job.operation, "processing", 0.0F,
                                    "Processing " + job.operation + " operation");
        m_worker->enter_job();
        std::chrono::milliseconds backoff{0};
        if (!m_worker->m_running.load() || m_worker->m_paused.load() || m_app.runtime().stopped()) {
            // A stop, pause or exit came after the claim: the job goes back as if never taken.
            if (auto requeued = indexing::requeue_interrupted_job(*m_database, job.id); !requeued)
                logger()->error("Failed to requeue job {} after pause/stop: {}", job.id, requeued.error().message());
        } else {
            backoff = record_outcome(job, indexing::carry_out_job(m_app, *m_database, job));
        }
        m_worker->leave_job();
        m_worker->m_current_job_id.store(0);

        if (job.operation == "embed" && ++m_embed_jobs_since_recalc >= kEmbedJobsPerRecalc) {
            m_embed_jobs_since_recalc = 0;
            recalculate_logged(*m_database, "Debounced stats recalc failed: ");
        }
        if (backoff.count() > 0) {
            auto self = shared_from_this();
            m_app.runtime().after(backoff, [self] {
                self->m_app.runtime().spawn_blocking([self] { self->after_job(); });
            });
            return;
        }
        after_job();
    }

    // The statistics after a job, then the pause before the next turn.
    void after_job()
    {
        if (auto counts = indexing::get_queue_counts(*m_database); !counts)
            logger()->warn("Failed to read queue stats: {}", counts.error().message());
        else
            m_app.emit("indexing:stats",
                       worker_stats_event(m_worker->is_running(), m_worker->is_paused(), counts->pending,
                                          counts->processing, embedded_documents_or_zero(*m_database)));
        schedule(m_worker->timings().between_jobs);
    }

    // Records the job's outcome in the queue and reports it; gives the pause before the queue is
    // read again.
    std::chrono::milliseconds record_outcome(const IndexingJob& job, const Result<void>& outcome)
    {
        const WorkerTimings& timings = m_worker->timings();
        if (outcome) {
            if (auto done = indexing::complete_job(*m_database, job.id); !done)
                logger()->error("Failed to mark job {} complete: {} (reset as stuck on next start)", job.id,
                                done.error().message());
            indexing::emit_job_progress(m_app, job, job.operation, "completed", 1.0F, "Completed");
            return {};
        }
        const std::string& message = outcome.error().message();
        if (indexing::is_foreign_key_error(outcome.error())) {
            logger()->warn("Job {} skipped — FK constraint: {}", job.id, message);
            if (auto failed = indexing::fail_job(*m_database, job.id, "FK constraint: " + message); !failed)
                logger()->error("Failed to mark job {} failed: {}", job.id, failed.error().message());
            indexing::emit_job_progress(m_app, job, job.operation, "failed", 0.0F,
                                        "Skipped — referenced data no longer exists");
            return {};
        }

        logger()->error("Job {} failed (attempt {}): {}", job.id, job.attempts, message);
        if (auto failed = indexing::fail_job(*m_database, job.id, message); !failed)
            logger()->error("Failed to mark job {} failed: {}", job.id, failed.error().message());
        const bool retried = job.attempts < indexing::kMaxJobAttempts;
        if (retried) {
            logger()->info("Job {} will be retried ({} of 3 attempts used)", job.id, job.attempts);
            (void)indexing::retry_failed_job(*m_database, job.id);
        }
        if (!retried) {
            if (auto marked = indexing::mark_document_failed(*m_database, job.document_id, message); !marked)
                logger()->error("Failed to mark document {} as failed: {}", job.document_id, marked.error().message());
        }
        indexing::emit_job_progress(m_app, job, job.operation, retried ? "retrying" : "failed", 0.0F, message);

        if (message.find("not downloaded") != std::string::npos ||
            message.find("embedding sidecar") != std::string::npos) {
            logger()->warn("Embedding model not ready, pausing worker for 30s");
            return timings.model_not_ready;
        }
        if (!retried)
            return {};
        const std::int64_t seconds = std::int64_t{1} << job.attempts;
        logger()->info("Backing off {}s before retry", seconds);
        return timings.backoff_second * seconds;
    }

    App& m_app;
    std::shared_ptr<IndexingWorker> m_worker;
    std::shared_ptr<Database> m_database;
    int m_embed_jobs_since_recalc = 0;
};

Result<void> run_indexing_worker(App& app, std::shared_ptr<IndexingWorker> worker)
{
    std::lock_guard guard(worker->m_loop_mutex);
    if (worker->m_running.exchange(true))
        return ok();
    if (worker->m_loop_alive)
        return ok(); // the loop had not yet noticed the stop; it goes on with its job in hand

    auto database = app.services().try_get<Database>();
    if (!database) {
        worker->m_running.store(false);
        report_stopped(app, nullptr);
        return fail("the database is not open");
    }
    // No loop of this worker is alive, so every job still 'processing' was left by an earlier run.
    auto reset = indexing::reset_stuck_jobs(*database, 0);
    if (!reset) {
        worker->m_running.store(false);
        report_stopped(app, database.get());
        return fail(reset.error());
    }
    if (*reset > 0)
        logger()->info("Reset {} stuck indexing jobs", *reset);
    logger()->info("Indexing worker started");
    worker->m_loop_alive = true;
    std::make_shared<WorkerLoop>(app, std::move(worker), std::move(database))->schedule({});
    return ok();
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

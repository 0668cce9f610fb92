// The indexing worker on a real database file and real document files, with its pauses shrunk to
// milliseconds: the chunk, embed, reindex and delete steps (embedding with the build's
// llama-server on the tiny model), the outcome rules and their back-offs, a job left behind by a
// crash, and pauses and stops that arrive while a job is under way. The flags are changed from an
// event sink at the moment a progress record goes out, so each lands at a known step of the job.

#include "indexing/indexing_worker.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "database/database.hpp"
#include "database/vec_tables.hpp"
#include "engine/embedding_server.hpp"
#include "engine/sidecar_program.hpp"
#include "indexing_queue/indexing_queue.hpp"
#include "platform/child_process.hpp"
#include "secrets/dispatch_harness.hpp"
#include "support/database_probe.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "support/tiny_model.hpp"

namespace ostrel {
namespace {

using testing::column;
using testing::exec;
using testing::scalar;

constexpr WorkerTimings kShortTimings{
    .idle_poll = std::chrono::milliseconds(20),
    .between_jobs = std::chrono::milliseconds(1),
    .paused_poll = std::chrono::milliseconds(5),
    .claim_error_pause = std::chrono::milliseconds(5),
    .model_not_ready = std::chrono::milliseconds(1),
    .backoff_second = std::chrono::milliseconds(1),
};

// Records every event, and hands each to a hook the test may set (on the worker's thread).
class HookedEvents final : public EventSink {
public:
    using Hook = std::function<void(const std::string&, const nlohmann::json&)>;

    void deliver(const std::string& event, const nlohmann::ordered_json& payload) override
    {
        Hook hook;
        {
            std::lock_guard lock(m_mutex);
            m_events.emplace_back(event, nlohmann::json(payload));
            m_texts.push_back(event + " " + payload.dump());
            hook = m_hook;
        }
        if (hook)
            hook(event, nlohmann::json(payload));
    }
    void set_hook(Hook hook)
    {
        std::lock_guard lock(m_mutex);
        m_hook = std::move(hook);
    }
    std::vector<nlohmann::json> payloads(const std::string& event) const
    {
        std::lock_guard lock(m_mutex);
        std::vector<nlohmann::json> found;
        for (const auto& [name, payload] : m_events)
            if (name == event)
                found.push_back(payload);
        return found;
    }
    // The progress records of one job as "operation status progress message".
    std::vector<std::string> progress_of(std::int64_t job_id) const
    {
        std::vector<std::string> found;
        for (const auto& record : payloads("indexing:progress"))
            if (record["jobId"] == job_id)
                found.push_back(record["operation"].get<std::string>() + " " + record["status"].get<std::string>() +
                                " " + record["progress"].dump() + " " + record["message"].get<std::string>());
        return found;
    }
    std::vector<std::string> texts() const
    {
        std::lock_guard lock(m_mutex);
        return m_texts;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<std::string, nlohmann::json>> m_events;
    std::vector<std::string> m_texts;
    Hook m_hook;
};

bool is_progress(const nlohmann::json& payload, std::int64_t job, std::string_view status, std::string_view message_start)
{
    return payload["jobId"] == job && payload["status"] == status &&
           payload["message"].get<std::string>().starts_with(message_start);
}

class IndexingWorkerTest : public ::testing::Test {
protected:
    IndexingWorkerTest() : harness(AppPaths{home / "data", home / "config", ""})
    {
        testing::require_vector_extension();
        std::filesystem::create_directories(home / "data");
        db = testing::open_or_die(home / "data" / "ostrel.db");
        harness.app.services().manage(db);
        harness.app.add_event_sink(events);
    }

    ~IndexingWorkerTest() override
    {
        events->set_hook(nullptr);
        worker->stop();
        worker->resume();
        EXPECT_TRUE(eventually([&] { return logs.contains("Indexing worker stopped"); }));
        platform::kill_all_children();
    }

    // Polls every 10 ms for up to 30 s; a bound for a wait, not a claim about speed.
    template <class Condition>
    static bool eventually(Condition condition)
    {
        for (int tries = 0; tries < 3000 && !condition(); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return condition();
    }

    // A job's progress events once its last one (completed or failed) has arrived: the worker writes
    // the job's row, and the events that tell about it, before it sends that last event.
    std::vector<std::string> final_progress(std::int64_t job_id)
    {
        (void)eventually([&] {
            const auto found = events->progress_of(job_id);
            if (found.empty())
                return false;
            const auto& last = found.back();
            return last.find(" completed ") != std::string::npos || last.find(" failed ") != std::string::npos;
        });
        return events->progress_of(job_id);
    }

    // A document file in the workspace and its index row.
    void add_document(const std::string& id, const std::string& name, const std::string& text)
    {
        const auto path = home.write("ws/" + name, text);
        exec(*db, "INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title) VALUES ('" +
                      id + "', '" + path.string() + "', '" + name + "', 'h', '2026-01-01', 'Notes')");
    }

    std::int64_t enqueue(const std::string& document_id, const std::string& operation, std::int64_t priority = 5)
    {
        auto id = indexing::enqueue_indexing_job(*db, document_id, operation, priority, std::nullopt);
        EXPECT_TRUE(id) << id.error().message();
        return id.value_or(0);
    }

    std::string job_row(std::int64_t id)
    {
        auto rows = column(*db, "SELECT status || ' ' || attempts || ' ' || ifnull(error_message, '-') FROM "
                                "indexing_queue WHERE id = " + std::to_string(id));
        return rows.empty() ? "<no row>" : rows[0];
    }

    // The job's last record went out and the loop has left it (its outcome and logs are written).
    bool job_ended(std::int64_t id)
    {
        if (worker->current_job_id() == id)
            return false;
        for (const auto& record : events->payloads("indexing:progress"))
            if (record["jobId"] == id && (record["status"] == "completed" || record["status"] == "failed"))
                return true;
        return false;
    }

    void start()
    {
        auto started = run_indexing_worker(harness.app, worker);
        ASSERT_TRUE(started) << started.error().message();
    }

    std::size_t log_count(const std::string& text)
    {
        std::size_t count = 0;
        for (const auto& line : logs.lines())
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    // The tiny model as the default embedding model, with its 64-wide vector table in use, and
    // the engine with the build's llama-server on one thread.
    void use_tiny_embedding_model()
    {
        testing::install_tiny_model(home / "data" / "models", testing::TinyModelInstall{.id = "tiny-embed"});
        harness.app.services().manage(std::make_shared<engine::SidecarProgram>(
            engine::SidecarProgram{testing::llama_server_binary(), {"--threads", "1"}}));
        harness.app.services().manage(std::make_shared<engine::EmbeddingEngineHandle>(harness.app));
        exec(*db, "UPDATE embedding_models SET is_default = 0;"
                  "INSERT INTO embedding_models (id, name, provider, dimensions, is_default, is_available) "
                  "VALUES (3, 'tiny-embed', 'llamacpp', 64, 1, 1);"
                  "UPDATE settings SET value = 'vec_chunks_64' WHERE key = 'active_vec_table';");
        auto connection = db->lock();
        ASSERT_TRUE(create_vec_table(*connection, 64));
    }

    testing::LogCapture logs;
    testing::TempDir home;
    testing::DispatchHarness harness;
    std::shared_ptr<HookedEvents> events = std::make_shared<HookedEvents>();
    std::shared_ptr<Database> db;
    std::shared_ptr<IndexingWorker> worker = std::make_shared<IndexingWorker>(kShortTimings);
};

const std::string kNote = "# Payment\n\nThe buyer pays within thirty days of the invoice date. Late payment carries "
                          "interest at the statutory rate, and reminders are sent after seven and after fourteen "
                          "days.\n\n# Delivery\n\nGoods are delivered to the address in the order. The risk passes "
                          "to the buyer when the goods are handed over at that address, not before.\n";

TEST_F(IndexingWorkerTest, ChunksEmbedsReindexesAndDeletesThroughTheRealEngine)
{
    use_tiny_embedding_model();
    add_document("doc-1", "terms.md", kNote);
    const auto chunk_job = enqueue("doc-1", "chunk", 7);
    start();
    ASSERT_TRUE(eventually([&] { return !events->payloads("indexing:document-embedded").empty(); }));
    ASSERT_TRUE(eventually([&] { return scalar(*db, "SELECT COUNT(*) FROM indexing_queue WHERE status = 'completed'") == 2; }));

    const std::int64_t chunks = scalar(*db, "SELECT COUNT(*) FROM chunks WHERE document_id = 'doc-1'");
    ASSERT_GT(chunks, 0);
    const std::string count = std::to_string(chunks);
    const auto characters = std::to_string(kNote.size()); // ASCII: one character per byte
    EXPECT_EQ(final_progress(chunk_job),
              (std::vector<std::string>{"chunk processing 0.0 Processing chunk operation",
                                        "chunk processing 0.3 Chunking " + characters + " chars...",
                                        "chunk processing 0.7 " + count + " chunks (" + count + " new, 0 unchanged)",
                                        "chunk completed 1.0 Completed"}));
    // The embed job: the chunk job's priority brought onto the scale, no model (the default's).
    const auto embed_job = scalar(*db, "SELECT id FROM indexing_queue WHERE operation = 'embed'");
    EXPECT_EQ(column(*db, "SELECT priority || ' ' || ifnull(model_id, 'none') FROM indexing_queue WHERE id = " +
                              std::to_string(embed_job)),
              std::vector<std::string>{"5 none"});
    EXPECT_EQ(final_progress(embed_job),
              (std::vector<std::string>{"embed processing 0.0 Processing embed operation",
                                        "embed processing 0.2 Using model: tiny-embed",
                                        "embed processing 0.5 Generating embeddings...",
                                        "embed processing 0.9 Embedded " + count + " chunks",
                                        "embed completed 1.0 Completed"}));
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM chunk_embeddings WHERE model_id = 3 AND vec_table = 'vec_chunks_64'"),
              chunks);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM vec_chunks_64"), chunks);
    EXPECT_EQ(column(*db, "SELECT embed_status FROM document_index"), std::vector<std::string>{"embedded"});
    // The document id as a bare JSON string, not an object.
    EXPECT_EQ(events->payloads("indexing:document-embedded"), std::vector<nlohmann::json>{"doc-1"});
    const auto texts = events->texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "indexing:progress {\"jobId\":" + std::to_string(chunk_job) +
                            ",\"documentId\":\"doc-1\",\"operation\":\"chunk\",\"status\":\"processing\",\"progress\":"
                            "0.3,\"message\":\"Chunking " + characters + " chars...\"}"),
              texts.end());
    auto stats = events->payloads("indexing:stats");
    ASSERT_FALSE(stats.empty());
    EXPECT_EQ(stats.back()["isRunning"], true);

    // Chunking the unchanged file again finds nothing to embed; the status already says so, so no
    // event repeats it.
    const auto again = enqueue("doc-1", "chunk");
    ASSERT_TRUE(eventually([&] { return job_ended(again); }));
    EXPECT_TRUE(logs.contains("Document doc-1 fully embedded, no new embed needed"));
    EXPECT_EQ(events->payloads("indexing:document-embedded").size(), 1u);

    // Reindex: the old vectors and chunks go, the chunk phase reports as "chunk", the end as
    // "reindex", and the document is embedded afresh.
    const auto reindex = enqueue("doc-1", "reindex");
    ASSERT_TRUE(eventually([&] { return events->payloads("indexing:document-embedded").size() == 2; }));
    auto reindexed = final_progress(reindex);
    ASSERT_EQ(reindexed.size(), 4u);
    EXPECT_TRUE(reindexed[1].starts_with("chunk processing 0.3 ")) << reindexed[1];
    EXPECT_EQ(reindexed[3], "reindex completed 1.0 Completed");
    EXPECT_EQ(log_count("Synced document doc-1: 0 unchanged, " + count + " new, 0 deleted"), 2u);
    ASSERT_TRUE(eventually([&] { return scalar(*db, "SELECT COUNT(*) FROM vec_chunks_64") == chunks; }));

    // Delete: vectors and chunks go, the index row stays.
    const auto removed = enqueue("doc-1", "delete");
    ASSERT_TRUE(eventually([&] { return job_ended(removed); }));
    EXPECT_EQ(job_row(removed), "completed 1 -");
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM chunks"), 0);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM chunk_embeddings"), 0);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM vec_chunks_64"), 0);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM document_index"), 1);
}

TEST_F(IndexingWorkerTest, FailingJobsGetThreeAttemptsWithTheirBackOffs)
{
    struct FailureCase {
        const char* operation;
        const char* error_start;  // the stored error text begins so
        std::size_t ordinary_backoffs;  // "Backing off 2s", "Backing off 4s"
        std::size_t model_pauses;  // "Embedding model not ready, pausing worker for 30s"
    };
    const FailureCase cases[] = {
        // Operations are compared exactly.
        {"Embed", "Unknown operation: Embed", 2, 0},
        // The default model is not installed: the engine's refusal pauses the loop every time.
        {"embed", "embedding model 'bge-m3' is not downloaded", 0, 3},
    };
    harness.app.services().manage(std::make_shared<engine::EmbeddingEngineHandle>(harness.app));
    add_document("doc-1", "a.md", "text");
    start();
    for (const FailureCase& c : cases) {
        logs.clear();
        const auto job = enqueue("doc-1", c.operation);
        ASSERT_TRUE(eventually([&] { return job_ended(job); })) << c.operation;
        EXPECT_TRUE(job_row(job).starts_with(std::string("failed 3 ") + c.error_start)) << job_row(job);
        std::vector<std::string> statuses;
        for (const auto& record : events->payloads("indexing:progress"))
            if (record["jobId"] == job && record["status"] != "processing")
                statuses.push_back(record["status"]);
        EXPECT_EQ(statuses, (std::vector<std::string>{"retrying", "retrying", "failed"})) << c.operation;
        EXPECT_EQ(log_count("Backing off 2s before retry") + log_count("Backing off 4s before retry"),
                  c.ordinary_backoffs)
            << c.operation;
        EXPECT_EQ(log_count("Backing off 8s"), 0u) << "no back-off after the last attempt";
        EXPECT_EQ(log_count("Embedding model not ready, pausing worker for 30s"), c.model_pauses) << c.operation;
        EXPECT_EQ(log_count("will be retried"), 2u) << c.operation;
        EXPECT_TRUE(logs.contains("Job " + std::to_string(job) + " failed (attempt 3): " + c.error_start));
        // The document shows the failure where the page reads it (its index status and error).
        const auto row = column(*db, "SELECT index_status || ' ' || ifnull(index_error, '-') FROM document_index WHERE id = 'doc-1'");
        ASSERT_EQ(row.size(), 1u);
        EXPECT_TRUE(row[0].starts_with(std::string("error ") + c.error_start)) << row[0];
    }
}

TEST_F(IndexingWorkerTest, AForeignKeyFailureFailsTheJobOnceWithoutRetry)
{
    add_document("doc-1", "a.md", kNote);
    // The chunks of this document cannot be written: SQLite reports the failed check as the
    // foreign keys do.
    exec(*db, "CREATE TRIGGER refuse_chunks BEFORE INSERT ON chunks BEGIN "
              "SELECT RAISE(ABORT, 'FOREIGN KEY constraint failed'); END");
    const auto job = enqueue("doc-1", "chunk");
    start();
    ASSERT_TRUE(eventually([&] { return job_ended(job); }));
    EXPECT_EQ(job_row(job), "failed 1 FK constraint: FOREIGN KEY constraint failed");
    EXPECT_EQ(final_progress(job).back(), "chunk failed 0.0 Skipped — referenced data no longer exists");
    EXPECT_TRUE(logs.contains("Job " + std::to_string(job) + " skipped — FK constraint: FOREIGN KEY constraint failed"));
    EXPECT_FALSE(logs.contains("will be retried"));
    EXPECT_FALSE(logs.contains("Backing off"));
}

TEST_F(IndexingWorkerTest, AJobLeftByCrashesIsFailedInsteadOfRunAgain)
{
    add_document("doc-1", "a.md", kNote);
    add_document("doc-2", "b.md", kNote);
    // Both were claimed by earlier runs that ended before recording an outcome; the first three
    // times already.
    exec(*db, "INSERT INTO indexing_queue (id, document_id, operation, priority, status, attempts, started_at) VALUES "
              "(1, 'doc-1', 'chunk', 10, 'processing', 3, '2000-01-01 00:00:00'), "
              "(2, 'doc-2', 'chunk', 5, 'processing', 1, '2000-01-01 00:00:00')");
    start();
    ASSERT_TRUE(eventually([&] { return job_ended(1) && job_ended(2); }));
    EXPECT_TRUE(logs.contains("Reset 2 stuck indexing jobs"));
    EXPECT_EQ(job_row(1), "failed 4 Stopped after 3 attempts that did not finish: the program ended during each of them");
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM chunks WHERE document_id = 'doc-1'"), 0) << "not run";
    EXPECT_EQ(job_row(2), "completed 2 -");
    EXPECT_GT(scalar(*db, "SELECT COUNT(*) FROM chunks WHERE document_id = 'doc-2'"), 0);
}

TEST_F(IndexingWorkerTest, AStopAndStartDuringAJobKeepTheLoopAndRunTheJobOnce)
{
    add_document("doc-1", "a.md", kNote);
    add_document("doc-2", "b.md", kNote);
    const auto held = enqueue("doc-1", "chunk", 20);
    events->set_hook([&](const std::string& event, const nlohmann::json& payload) {
        if (event == "indexing:progress" && is_progress(payload, held, "processing", "Chunking ")) {
            worker->stop();
            auto restarted = run_indexing_worker(harness.app, worker);
            EXPECT_TRUE(restarted) << restarted.error().message();
        }
    });
    start();
    ASSERT_TRUE(eventually([&] { return job_ended(held); }));
    events->set_hook(nullptr);
    const auto next = enqueue("doc-2", "chunk", 20);
    ASSERT_TRUE(eventually([&] { return job_ended(next); }));

    EXPECT_EQ(job_row(held), "completed 1 -");
    EXPECT_EQ(job_row(next), "completed 1 -");
    EXPECT_EQ(log_count("Synced document doc-1"), 1u);
    EXPECT_EQ(log_count("Indexing worker started"), 1u) << "the running loop went on";
    EXPECT_FALSE(logs.contains("Indexing worker stopped"));
    EXPECT_FALSE(logs.contains("stuck indexing jobs"));
    EXPECT_TRUE(worker->is_running());
}

TEST_F(IndexingWorkerTest, APauseLetsTheJobInHandFinishAndPutsBackAJobJustClaimed)
{
    add_document("doc-1", "a.md", kNote);
    add_document("doc-2", "b.md", kNote);
    const auto first = enqueue("doc-1", "chunk", 10);
    const auto second = enqueue("doc-2", "chunk", 10);
    // The first is the older; the embed job the first queues comes after both.
    exec(*db, "UPDATE indexing_queue SET created_at = '2000-01-01 00:00:0' || id");

    // A pause while the first job chunks: it finishes and reports; nothing is claimed after it.
    events->set_hook([&](const std::string& event, const nlohmann::json& payload) {
        if (event == "indexing:progress" && is_progress(payload, first, "processing", "Chunking "))
            worker->pause();
    });
    start();
    ASSERT_TRUE(eventually([&] { return job_ended(first); }));
    EXPECT_EQ(job_row(first), "completed 1 -");
    EXPECT_EQ(worker->current_job_id(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // twenty paused turns
    EXPECT_EQ(job_row(second), "pending 0 -");
    EXPECT_TRUE(events->progress_of(second).empty());

    // A pause right after the claim: the job goes back as if never taken, with no record after
    // its "processing".
    events->set_hook([&](const std::string& event, const nlohmann::json& payload) {
        if (event == "indexing:progress" && is_progress(payload, second, "processing", "Processing "))
            worker->pause();
    });
    worker->resume();
    ASSERT_TRUE(eventually([&] { return events->progress_of(second).size() == 1 && worker->current_job_id() == 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(job_row(second), "pending 0 -");
    EXPECT_EQ(events->progress_of(second).size(), 1u);

    events->set_hook(nullptr);
    worker->resume();
    ASSERT_TRUE(eventually([&] { return job_ended(second); }));
    EXPECT_EQ(job_row(second), "completed 1 -");
}

TEST_F(IndexingWorkerTest, ChunkJobsWithNothingToChunk)
{
    add_document("missing", "gone.md", "x");
    std::filesystem::remove(home / "ws" / "gone.md");
    add_document("blank", "blank.md", " \n\t\n");
    add_document("deleted", "deleted.md", kNote);
    // A named pipe under a note's name is never opened, so no writer is waited for.
    add_document("pipe", "pipe.md", "x");
    std::filesystem::remove(home / "ws" / "pipe.md");
    ASSERT_EQ(::mkfifo((home / "ws" / "pipe.md").c_str(), 0600), 0);
    const auto pipe = enqueue("pipe", "chunk");
    const auto missing = enqueue("missing", "chunk");
    const auto blank = enqueue("blank", "chunk");
    const auto deleted = enqueue("deleted", "chunk");
    // The document's index row goes after its job was claimed (and the job's row with it).
    events->set_hook([&](const std::string& event, const nlohmann::json& payload) {
        if (event == "indexing:progress" && is_progress(payload, deleted, "processing", "Processing "))
            exec(*db, "DELETE FROM document_index WHERE id = 'deleted'");
    });
    start();
    ASSERT_TRUE(eventually([&] { return job_ended(pipe) && job_ended(missing) && job_ended(blank) && job_ended(deleted); }));
    for (auto job : {pipe, missing, blank})
        EXPECT_EQ(job_row(job), "completed 1 -") << job;
    EXPECT_EQ(job_row(deleted), "<no row>");
    EXPECT_EQ(final_progress(deleted).back(), "chunk completed 1.0 Completed");
    EXPECT_TRUE(logs.contains("Failed to read file " + (home / "ws" / "gone.md").string() + " for document missing: "));
    EXPECT_TRUE(logs.contains("Failed to read file " + (home / "ws" / "pipe.md").string() +
                              " for document pipe: Not a regular file"));
    EXPECT_TRUE(logs.contains("Document blank has no content to chunk, skipping"));
    EXPECT_TRUE(logs.contains("Skipping job " + std::to_string(deleted) + " — document deleted deleted"));
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM chunks"), 0);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM indexing_queue WHERE operation = 'embed'"), 0);
}

TEST_F(IndexingWorkerTest, AStopEndsTheLoopWithItsReport)
{
    EXPECT_TRUE(run_indexing_worker(harness.app, worker));
    EXPECT_TRUE(run_indexing_worker(harness.app, worker)) << "a second start is a no-op";
    EXPECT_TRUE(worker->is_running());
    wait_for_worker_idle(*worker); // no job: back at once
    worker->pause();
    worker->stop();
    // The loop logs its end first and then sends its last figures: wait for both.
    ASSERT_TRUE(eventually([&] {
        return logs.contains("Indexing worker stopped") && !events->payloads("indexing:stats").empty();
    }));
    EXPECT_EQ(log_count("Indexing worker started"), 1u);
    EXPECT_EQ(events->payloads("indexing:stats").back(),
              (nlohmann::json{{"isRunning", false}, {"isPaused", false}, {"queuePending", 0}, {"queueProcessing", 0},
                              {"totalIndexed", 0}}));
    EXPECT_TRUE(worker->is_paused()) << "a stop leaves the pause";
}

TEST_F(IndexingWorkerTest, TenEmbedJobsRecalculateTheCountersOnceNotAgainWhenTheQueueDrains)
{
    // Ten embed jobs that find nothing to embed: the model is installed, so no server starts.
    testing::install_tiny_model(home / "data" / "models", testing::TinyModelInstall{.id = "tiny-embed"});
    harness.app.services().manage(std::make_shared<engine::EmbeddingEngineHandle>(harness.app));
    exec(*db, "UPDATE embedding_models SET is_default = 0;"
              "INSERT INTO embedding_models (id, name, provider, dimensions, is_default, is_available) "
              "VALUES (3, 'tiny-embed', 'llamacpp', 64, 1, 1)");
    std::vector<std::int64_t> jobs;
    for (int i = 0; i < 10; ++i) {
        add_document("doc-" + std::to_string(i), "n" + std::to_string(i) + ".md", "text");
        jobs.push_back(enqueue("doc-" + std::to_string(i), "embed"));
    }
    exec(*db, "UPDATE indexing_stats SET value = 999 WHERE key = 'total_documents'");
    // Right after the tenth job's counters were refreshed, they are spoilt again: a second
    // refresh when the queue runs empty would mend them.
    std::atomic<std::int64_t> seen_after_tenth{-1};
    events->set_hook([&](const std::string& event, const nlohmann::json&) {
        if (event == "indexing:stats" && std::all_of(jobs.begin(), jobs.end(), [&](auto job) { return job_ended(job); }) &&
            seen_after_tenth.load() == -1) {
            seen_after_tenth = scalar(*db, "SELECT value FROM indexing_stats WHERE key = 'total_documents'");
            exec(*db, "UPDATE indexing_stats SET value = 999 WHERE key = 'total_documents'");
        }
    });
    start();
    ASSERT_TRUE(eventually([&] { return seen_after_tenth.load() != -1; }));
    EXPECT_EQ(seen_after_tenth.load(), 10);
    EXPECT_EQ(log_count("has no un-embedded chunks, skipping"), 10u);
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // five empty reads of the queue
    worker->stop();
    ASSERT_TRUE(eventually([&] { return logs.contains("Indexing worker stopped"); }));
    EXPECT_EQ(scalar(*db, "SELECT value FROM indexing_stats WHERE key = 'total_documents'"), 999);
    EXPECT_EQ(column(*db, "SELECT DISTINCT embed_status FROM document_index"), std::vector<std::string>{"pending"});
}

} // namespace
} // namespace ostrel

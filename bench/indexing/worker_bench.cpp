// A first indexing through the worker: 20 new documents, each chunked and then embedded by the
// build's llama-server on the tiny model (one thread, as in the tests). Run twice: with the
// worker's own pauses (100 ms after every job, so at least 2 x 20 x 0.1 s = 4 s of sleep) and with
// every pause set to 0, which leaves the work itself. Reported as documents per minute; the
// difference is what the pauses cost.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <benchmark/benchmark.h>

#include "database/database.hpp"
#include "database/vec_tables.hpp"
#include "database/vector_extension.hpp"
#include "engine/embedding_server.hpp"
#include "engine/sidecar_program.hpp"
#include "indexing/indexing_worker.hpp"
#include "indexing_queue/indexing_queue.hpp"
#include "platform/child_process.hpp"
#include "runtime/main_loop.hpp"
#include "shell/app.hpp"
#include "support/tiny_model.hpp"

namespace {

using namespace ostrel;

constexpr int kDocuments = 20;

// Turns the app's events into two counters that index_all polls. They are atomic because events
// can arrive while another thread is waiting on them.
class CountingSink final : public EventSink {
public:
    void deliver(const std::string& event, const nlohmann::ordered_json&) override
    {
        // index_all waits on exactly these two event names, so a renamed event would leave it
        // waiting; other events are ignored.
        if (event == "indexing:document-embedded")
            ++embedded;
        else if (event == "indexing:stats")
            ++stats;
    }
    std::atomic<int> embedded{0};
    std::atomic<int> stats{0};
};

void run(Database& database, const std::string& sql)
{
    auto connection = database.lock();
    if (!connection->execute_batch(sql))
        std::abort();
}

// Holds one app, database and set of notes for both benchmarks. index_all returns the tables to
// the unindexed state before each run, so the runs do the same work.
struct WorkerHome {
    WorkerHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        app = std::make_unique<App>(std::make_unique<QueueMainLoop>(), AppPaths{folder, folder, ""},
                                    std::vector<std::string>{}, folder);
        app->services().manage(std::make_shared<engine::SidecarProgram>(
            engine::SidecarProgram{testing::llama_server_binary(), {"--threads", "1"}}));
        app->services().manage(std::make_shared<engine::EmbeddingEngineHandle>(*app));
        // The id must equal the model name inserted into embedding_models below.
        testing::install_tiny_model(folder / "models", {.id = "tiny-embed"});
        app->add_event_sink(sink);
        (void)register_vector_extension();
        auto opened = open_database(folder / "ostrel.db");
        if (!opened)
            std::abort();
        database = *opened;
        app->services().manage(database);
        // The old default is cleared first, leaving the tiny model as the only one. The size 64
        // has to agree in four places: this row, the active_vec_table setting, create_vec_table
        // and the delete in index_all.
        run(*database, "UPDATE embedding_models SET is_default = 0;"
                       "INSERT INTO embedding_models (id, name, provider, dimensions, is_default, is_available) "
                       "VALUES (3, 'tiny-embed', 'llamacpp', 64, 1, 1);"
                       "UPDATE settings SET value = 'vec_chunks_64' WHERE key = 'active_vec_table';");
        {
            // Scoped so that the connection is given back before the run() calls below ask for it.
            auto connection = database->lock();
            if (!create_vec_table(*connection, 64))
                std::abort();
        }
        std::filesystem::create_directories(folder / "ws");
        for (int i = 0; i < kDocuments; ++i) {
            const auto path = folder / "ws" / ("note" + std::to_string(i) + ".md");
            // The number written into the text makes each note's content different from the
            // others.
            std::ofstream(path) << "# Note " << i << "\n\nThe buyer pays within thirty days of invoice number " << i
                                << ". Late payment carries interest.\n\n# Delivery\n\nGoods go to the address in "
                                   "order "
                                << i << ", and the risk passes on delivery.\n";
            // The ids n0 to n19 are the ones index_all enqueues.
            run(*database, "INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title) "
                           "VALUES ('n" + std::to_string(i) + "', '" + path.string() +
                               "', 'n.md', 'h', '2026-01-01', 'Note')");
        }
    }
    ~WorkerHome()
    {
        // The app goes first, as it was handed the same shared database; then the child processes
        // are ended, and only then are the database and the folder that holds the model removed.
        app.reset();
        platform::kill_all_children();
        database.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // One first indexing of every document; the seconds it took.
    double index_all(const WorkerTimings& timings)
    {
        // Clears jobs, chunks and vectors, so every run is a first indexing. This happens before
        // the clock starts.
        run(*database, "DELETE FROM indexing_queue; DELETE FROM chunk_embeddings; DELETE FROM vec_chunks_64; "
                       "DELETE FROM chunks;");
        for (int i = 0; i < kDocuments; ++i)
            (void)indexing::enqueue_indexing_job(*database, "n" + std::to_string(i), "chunk", 15, std::nullopt);
        // Reset before the worker starts; a reset after that could wipe out events already
        // counted.
        sink->embedded = 0;
        auto worker = std::make_shared<IndexingWorker>(timings);
        const auto start = std::chrono::steady_clock::now();
        if (!run_indexing_worker(*app, worker))
            std::abort();
        while (sink->embedded.load() < kDocuments)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Taken before stop(), so shutting the worker down is not part of the time. The 2 ms
        // polling above is the granularity of the result.
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        // Read before stop(): a count taken afterwards might already include the last report, and
        // the loop below would then wait for one more. Waiting for that report keeps the next
        // run's deletes from overlapping with this worker.
        const int stats_before = sink->stats.load();
        worker->stop();
        while (sink->stats.load() == stats_before) // the stopped loop's last report
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return took.count();
    }

    std::filesystem::path folder;
    std::unique_ptr<App> app;
    std::shared_ptr<Database> database;
    // Initialised before the constructor body runs, which passes it to the app.
    std::shared_ptr<CountingSink> sink = std::make_shared<CountingSink>();
};

WorkerHome& home()
{
    static WorkerHome instance;
    return instance;
}

void report(benchmark::State& state, const WorkerTimings& timings)
{
    // The returned seconds are dropped, so the cost of a cold server falls on neither benchmark;
    // short pauses keep this run brief.
    home().index_all(WorkerTimings{.idle_poll = std::chrono::milliseconds(1), .between_jobs = std::chrono::milliseconds(0)}); // warm the server
    for (auto _ : state) {
        const double seconds = home().index_all(timings);
        // Manual time: only the span from worker start to last embedding counts, not the clearing
        // or the stop.
        state.SetIterationTime(seconds);
        // A run of 4 s gives 20 * 60 / 4 = 300 documents per minute. Each pass overwrites the
        // counter, so the last one is reported.
        state.counters["documents_per_minute"] = kDocuments * 60.0 / seconds;
    }
}

void BM_FirstIndexingWithTheWorkersPauses(benchmark::State& state) { report(state, WorkerTimings{}); }
// The count is fixed at two because a single run takes seconds; otherwise the library would choose
// the number itself.
BENCHMARK(BM_FirstIndexingWithTheWorkersPauses)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_FirstIndexingWithoutPauses(benchmark::State& state)
{
    WorkerTimings none{};
    // Still 1 ms for an empty queue; only the pause between jobs becomes zero.
    none.idle_poll = std::chrono::milliseconds(1);
    none.between_jobs = std::chrono::milliseconds(0);
    report(state, none);
}
BENCHMARK(BM_FirstIndexingWithoutPauses)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

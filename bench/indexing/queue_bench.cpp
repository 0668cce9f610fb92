// The queue's statements on a queue that keeps 100,000 completed jobs (rows stay until a clear)
// and an index of 50,000 documents, each beside the floor of a plain indexed read of the same
// table:
// - claim: `claim_next_job` (and the requeue that puts the job back) beside selecting the next
//   pending id through the same index;
// - counts: `get_queue_counts` beside one indexed count of the pending rows;
// - bulk enqueue: `enqueue_unchunked_documents` over the 50,000 documents beside reading their
//   ids through the path index.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "database/database.hpp"
#include "database/vector_extension.hpp"
#include "indexing_queue/indexing_queue.hpp"

namespace {

using namespace ostrel;

constexpr int kDocuments = 50'000;
// Twice kDocuments, so the modulo in the insert below gives every document one 'chunk' and one
// 'embed' job: i = 7 and i = 50,007 both land on d7, the first as 'chunk', the second as 'embed'.
constexpr int kCompletedJobs = 100'000;

void run(Database& database, const std::string& sql)
{
    auto connection = database.lock();
    if (!connection->execute_batch(sql))
        std::abort();
}

// Built once and shared by the benchmarks below, so each one that adds jobs has to delete them
// again; otherwise the next would measure a fuller queue.
struct QueueHome {
    QueueHome()
    {
        // mkdtemp replaces the six X's in place, which is why the pattern is a writable string;
        // afterwards it holds the name of the folder made.
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        (void)register_vector_extension();
        auto opened = open_database(folder / "ostrel.db");
        if (!opened)
            std::abort();
        // Both recursive counters start at 0 and step while i < count - 1, so the last document is
        // d49999. ANALYZE comes after the inserts because it gathers the statistics SQLite's
        // planner uses from the rows present at that moment.
        database = *opened;
        // Documents d0 .. d49999 under /w/Docs, then two completed jobs for each of them.
        run(*database,
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                std::to_string(kDocuments - 1) +
                ") INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title) "
                "SELECT 'd' || i, '/w/Docs/n' || i || '.md', 'n.md', 'h', '2026-01-01', 'T' FROM n;"
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                std::to_string(kCompletedJobs - 1) +
                ") INSERT INTO indexing_queue (document_id, operation, status, attempts, completed_at) "
                "SELECT 'd' || (i % " + std::to_string(kDocuments) +
                "), CASE WHEN i < " + std::to_string(kDocuments) +
                " THEN 'chunk' ELSE 'embed' END, 'completed', 1, datetime('now') FROM n;"
                "ANALYZE;");
    }
    ~QueueHome()
    {
        // The database goes before its folder. The error_code overload keeps a failed removal from
        // throwing out of a destructor, which would end the process.
        database.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
    std::shared_ptr<Database> database;
};

QueueHome& home()
{
    // Built on the first call. The benchmarks call home() before their loops, so the seeding is
    // not timed.
    static QueueHome instance;
    return instance;
}

void BM_ClaimNextJob(benchmark::State& state)
{
    Database& db = *home().database;
    // One job serves the whole run: each pass claims it and the requeue makes it claimable again
    // for the next.
    auto id = indexing::enqueue_indexing_job(db, "d1", "reindex", 5, std::nullopt);
    for (auto _ : state) {
        auto job = indexing::claim_next_job(db);
        if (!job || !*job)
            state.SkipWithError("no job claimed");
        (void)indexing::requeue_interrupted_job(db, *id);
    }
    // Deletes by "not completed", so the job goes whatever state the last pass left it in, and the
    // 100,000 seeded rows stay.
    run(db, "DELETE FROM indexing_queue WHERE status <> 'completed'");
}
BENCHMARK(BM_ClaimNextJob);

void BM_FloorNextPendingIdRead(benchmark::State& state)
{
    Database& db = *home().database;
    (void)indexing::enqueue_indexing_job(db, "d1", "reindex", 5, std::nullopt);
    for (auto _ : state) {
        // Locked anew in each pass, so the floor includes the cost of taking the connection.
        auto connection = db.lock();
        auto found = connection->query_int64(
            "SELECT id FROM indexing_queue WHERE status = 'pending' ORDER BY priority DESC, created_at ASC LIMIT 1");
        benchmark::DoNotOptimize(found);
    }
    run(db, "DELETE FROM indexing_queue WHERE status <> 'completed'");
}
BENCHMARK(BM_FloorNextPendingIdRead);

void BM_QueueCounts(benchmark::State& state)
{
    Database& db = *home().database;
    for (auto _ : state)
        benchmark::DoNotOptimize(indexing::get_queue_counts(db));
}
BENCHMARK(BM_QueueCounts);

void BM_FloorOneIndexedCount(benchmark::State& state)
{
    Database& db = *home().database;
    for (auto _ : state) {
        auto connection = db.lock();
        benchmark::DoNotOptimize(connection->query_int64("SELECT COUNT(*) FROM indexing_queue WHERE status = 'completed'"));
    }
}
BENCHMARK(BM_FloorOneIndexedCount);

void BM_EnqueueUnchunkedDocuments(benchmark::State& state)
{
    Database& db = *home().database;
    for (auto _ : state) {
        // No seeded document has chunks, so each pass must queue all 50,000; any other count means
        // the passes did not do equal work.
        auto added = indexing::enqueue_unchunked_documents(db, {"/w/Docs"}, 0);
        if (!added || *added != kDocuments)
            state.SkipWithError("not every document was queued");
        // Emptying the queue is untimed but needed: without it the next pass would start with
        // 50,000 jobs already pending.
        state.PauseTiming();
        run(db, "DELETE FROM indexing_queue WHERE status = 'pending'");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_EnqueueUnchunkedDocuments)->Unit(benchmark::kMillisecond);

void BM_FloorReadDocumentIdsUnderRoot(benchmark::State& state)
{
    Database& db = *home().database;
    for (auto _ : state) {
        auto connection = db.lock();
        // '0' follows '/' in ASCII, so this half-open range holds exactly the paths that start
        // with /w/Docs/: /w/Docs/n7.md is inside, /w/Docs2/a.md is not.
        auto statement = connection->prepare(
            "SELECT id FROM document_index WHERE file_path >= '/w/Docs/' AND file_path < '/w/Docs0'");
        std::int64_t rows = 0;
        // A failed prepare or step ends the loop just as the last row does; the row count below
        // tells them apart.
        while (statement && statement->step().value_or(false))
            ++rows;
        if (rows != kDocuments)
            state.SkipWithError("not every document was read");
    }
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_FloorReadDocumentIdsUnderRoot)->Unit(benchmark::kMillisecond);

} // namespace

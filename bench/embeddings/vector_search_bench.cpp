// Semantic search's vector stage on a real database file: `vector_search_chunks` asking the vector
// table (sqlite-vec's brute force over `vec0`) for the 10 nearest of 100,000 or 500,000 vectors of
// 1024 floats, without and with the document filter, after churn (half the rows deleted and
// written again, as re-embedding does) and as the first search after the database's rest, beside
// the floor: a plain scan of the same floats held in memory (one dot product per vector and a
// top-10 selection), which is what reading the vectors once costs. Also the removal of one
// document's 100 vectors from the 100,000-row table, by one IN-list delete and by point deletes.
//
// OSTREL_BENCH_VECTORS=100000 (or 500000) limits the run to one size; the database is built once
// per size in a temporary folder (about 0.5 GB per 100,000 vectors) and removed at the end.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "database/database.hpp"
#include "database/vector_extension.hpp"
#include "search/semantic/semantic_search.hpp"

namespace {

using namespace ostrel;

constexpr std::size_t kDimensions = 1024;
constexpr std::size_t kChunksPerDocument = 100;
constexpr std::uint64_t kTop = 10;

void run(Connection& connection, const std::string& sql)
{
    if (!connection.execute_batch(sql))
        std::abort();
}

std::vector<float> random_unit_vector(std::mt19937& random)
{
    std::normal_distribution<float> normal;
    std::vector<float> vector(kDimensions);
    float norm = 0;
    for (float& component : vector) {
        component = normal(random);
        norm += component * component;
    }
    for (float& component : vector)
        component /= std::sqrt(norm);
    return vector;
}

// One database of `count` embedded chunks in documents of 100, and the same vectors in memory.
struct VectorHome {
    explicit VectorHome(std::size_t count) : count(count)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        (void)register_vector_extension();
        auto opened = open_database(folder / "ostrel.db");
        if (!opened)
            std::abort();
        database = *opened;
        std::mt19937 random(7);
        floats.reserve(count * kDimensions);
        auto connection = database->lock();
        run(*connection, "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                             std::to_string(count / kChunksPerDocument - 1) +
                             ") INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, "
                             "title) SELECT 'd' || i, '/w/n' || i || '.md', 'n.md', 'h', 't', 'T' FROM n;"
                             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                             std::to_string(count) +
                             ") INSERT INTO chunks (id, document_id, chunk_index, content, content_hash) SELECT i, 'd' "
                             "|| ((i - 1) / " + std::to_string(kChunksPerDocument) + "), i, 'text', 'h' FROM n;"
                             "INSERT INTO chunk_embeddings (chunk_id, model_id, vec_table) SELECT id, 1, "
                             "'vec_chunks_1024' FROM chunks;");
        run(*connection, "BEGIN");
        auto insert = connection->prepare("INSERT INTO vec_chunks_1024 (chunk_id, embedding) VALUES (?1, ?2)");
        if (!insert)
            std::abort();
        for (std::size_t chunk = 1; chunk <= count; ++chunk) {
            auto vector = random_unit_vector(random);
            floats.insert(floats.end(), vector.begin(), vector.end());
            if (!insert->bind(1, static_cast<std::int64_t>(chunk)) || !insert->bind_floats(2, vector) || !insert->execute())
                std::abort();
        }
        run(*connection, "COMMIT");
        query = random_unit_vector(random);
    }
    ~VectorHome()
    {
        database.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Half the rows deleted and written again with the same vectors.
    void churn()
    {
        auto connection = database->lock();
        run(*connection, "BEGIN");
        auto remove = connection->prepare("DELETE FROM vec_chunks_1024 WHERE chunk_id = ?1");
        auto insert = connection->prepare("INSERT INTO vec_chunks_1024 (chunk_id, embedding) VALUES (?1, ?2)");
        if (!remove || !insert)
            std::abort();
        for (std::size_t chunk = 1; chunk <= count; chunk += 2) {
            const std::span<const float> vector(floats.data() + (chunk - 1) * kDimensions, kDimensions);
            if (!remove->bind(1, static_cast<std::int64_t>(chunk)) || !remove->execute() ||
                !insert->bind(1, static_cast<std::int64_t>(chunk)) || !insert->bind_floats(2, vector) || !insert->execute())
                std::abort();
        }
        run(*connection, "COMMIT");
        churned = true;
    }

    std::size_t count;
    std::filesystem::path folder;
    std::shared_ptr<Database> database;
    std::vector<float> floats;
    std::vector<float> query;
    bool churned = false;
};

bool size_wanted(std::size_t count)
{
    const char* only = std::getenv("OSTREL_BENCH_VECTORS");
    return !only || std::to_string(count) == only;
}

VectorHome& home_of(std::size_t count)
{
    static std::map<std::size_t, std::unique_ptr<VectorHome>> homes;
    auto& home = homes[count];
    if (!home) {
        homes.clear(); // one database on disk at a time
        homes[count] = std::make_unique<VectorHome>(count);
        return *homes[count];
    }
    return *home;
}

const VecTableName& table()
{
    static const VecTableName name = VecTableName::parse("vec_chunks_1024").value();
    return name;
}

void search(benchmark::State& state, bool one_document, bool after_churn, bool after_rest = false)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    if (!size_wanted(count)) {
        state.SkipWithError("not this size (OSTREL_BENCH_VECTORS)");
        return;
    }
    VectorHome& home = home_of(count);
    if (after_churn && !home.churned)
        home.churn();
    const std::optional<std::string> document = one_document ? std::optional<std::string>("d7") : std::nullopt;
    for (auto _ : state) {
        if (after_rest) {
            state.PauseTiming();
            home.database->release_memory();
            state.ResumeTiming();
        }
        auto found = search::vector_search_chunks(*home.database, table(), home.query, kTop, document);
        if (!found)
            state.SkipWithError(found.error().message().c_str());
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * count * kDimensions * sizeof(float)));
}

void BM_VectorSearch(benchmark::State& state) { search(state, false, false); }
void BM_VectorSearchOneDocument(benchmark::State& state) { search(state, true, false); }
void BM_VectorSearchAfterChurn(benchmark::State& state) { search(state, false, true); }
// The first search after the database let go of its memory at rest (its page cache and the pages
// of its memory map): what the first search after a burst of indexing costs.
void BM_VectorSearchAfterRest(benchmark::State& state) { search(state, false, false, true); }

// The floor: every vector read once from memory, its dot product with the query (the vectors are
// unit length, so this orders them as cosine distance does), and the 10 best kept.
void BM_MemoryScanFloor(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    if (!size_wanted(count)) {
        state.SkipWithError("not this size (OSTREL_BENCH_VECTORS)");
        return;
    }
    VectorHome& home = home_of(count);
    for (auto _ : state) {
        std::vector<std::pair<float, std::size_t>> best;
        for (std::size_t row = 0; row < count; ++row) {
            const float* vector = home.floats.data() + row * kDimensions;
            float dot = 0;
            for (std::size_t i = 0; i < kDimensions; ++i)
                dot += vector[i] * home.query[i];
            const float distance = 1.0F - dot;
            if (best.size() < kTop || distance < best.back().first) {
                best.emplace_back(distance, row);
                std::sort(best.begin(), best.end());
                if (best.size() > kTop)
                    best.pop_back();
            }
        }
        benchmark::DoNotOptimize(best);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * count * kDimensions * sizeof(float)));
}

// One document's 100 vectors deleted (and put back outside the timing) from the 100,000-row table.
void removal(benchmark::State& state, bool point_deletes)
{
    if (!size_wanted(100'000)) {
        state.SkipWithError("not this size (OSTREL_BENCH_VECTORS)");
        return;
    }
    VectorHome& home = home_of(100'000);
    const std::int64_t first = 701; // the chunks of document d7
    for (auto _ : state) {
        auto connection = home.database->lock();
        run(*connection, "BEGIN");
        if (point_deletes) {
            auto remove = connection->prepare("DELETE FROM vec_chunks_1024 WHERE chunk_id = ?1");
            for (std::int64_t chunk = first; chunk < first + 100; ++chunk)
                if (!remove || !remove->bind(1, chunk) || !remove->execute())
                    std::abort();
        } else {
            std::string list;
            for (std::int64_t chunk = first; chunk < first + 100; ++chunk)
                list += (list.empty() ? "" : ",") + std::to_string(chunk);
            run(*connection, "DELETE FROM vec_chunks_1024 WHERE chunk_id IN (" + list + ")");
        }
        state.PauseTiming();
        run(*connection, "ROLLBACK");
        state.ResumeTiming();
    }
}

void BM_RemovalInList(benchmark::State& state) { removal(state, false); }
void BM_RemovalPointDeletes(benchmark::State& state) { removal(state, true); }

// Each size's benchmarks together, so its database is built once.
BENCHMARK(BM_MemoryScanFloor)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorSearch)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorSearchOneDocument)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorSearchAfterRest)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemovalInList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemovalPointDeletes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorSearchAfterChurn)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryScanFloor)->Arg(500'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorSearch)->Arg(500'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorSearchOneDocument)->Arg(500'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorSearchAfterRest)->Arg(500'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorSearchAfterChurn)->Arg(500'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

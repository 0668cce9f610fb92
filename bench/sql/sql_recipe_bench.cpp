// Recipe SQL queries, each beside a floor:
// - AllChunks/Recipe: execute_ostrel_sql's body for a recipe whose query is `select * from chunks`
//   on a database of 100,000 chunks (about 650 bytes of text each), with the row, time and answer
//   limits raised to let every row through: the static check, the parameters, a fresh read-only connection with its
//   guards, every row mapped to JSON and shaped as JSON rows. Counters: rows, and the peak of the
//   program's own heap and of SQLite's during one run.
// - AllChunks/PlainConnection: the floor, the same query stepped on an open plain connection,
//   every column read.
// - AllChunks/DefaultLimits: the same recipe under the default limits, which stop it at the
//   10,001st row.
// - RunawayStop: a recursive query that never ends, under a 200 ms limit; the counter is how long
//   after the deadline the answer came back.
// - StaticCheck: the check of a 1 MB query text (one long word after `from`, and long runs of
//   spaces after `with`), beside lower-casing the same text.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <unistd.h>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "database/bench_fixture.hpp"
#include "database/database.hpp"
#include "database/vector_extension.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "sql_engine/sql_recipe_run.hpp"
#include "sql_engine/sql_statement_check.hpp"
#include "sqlite3.h"

// The program's own heap, counted through the global allocation functions.
namespace {
std::atomic<std::size_t> g_live_bytes{0};
std::atomic<std::size_t> g_peak_bytes{0};

void note_allocation(void* pointer)
{
    if (pointer == nullptr)
        return;
    std::size_t live = g_live_bytes.fetch_add(malloc_usable_size(pointer)) + malloc_usable_size(pointer);
    std::size_t peak = g_peak_bytes.load();
    while (live > peak && !g_peak_bytes.compare_exchange_weak(peak, live)) {
    }
}
} // namespace

// These replace the global allocation functions over malloc and free, which GCC's mismatch check
// cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    void* pointer = std::malloc(size == 0 ? 1 : size);
    if (pointer == nullptr)
        throw std::bad_alloc();
    note_allocation(pointer);
    return pointer;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* pointer) noexcept
{
    if (pointer != nullptr)
        g_live_bytes.fetch_sub(malloc_usable_size(pointer));
    std::free(pointer);
}
void operator delete[](void* pointer) noexcept { operator delete(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { operator delete(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { operator delete(pointer); }

namespace ostrel::bench {
namespace {

constexpr std::size_t k_chunks = 100'000;

[[noreturn]] void die(const std::string& what)
{
    std::fprintf(stderr, "bench_sql: %s\n", what.c_str());
    std::exit(1);
}

struct Home {
    std::filesystem::path folder;
    std::shared_ptr<Database> database;
    std::shared_ptr<OstrelRegistry> registry;

    Home()
    {
        folder = std::filesystem::temp_directory_path() / ("ostrel-bench-sql-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "data");
        if (auto registered = register_vector_extension(); !registered)
            die(registered.error().message());
        auto fixture = current_version_fixture({"sql-100k", 1'000, k_chunks, false});
        copy_database(fixture, folder / "ostrel.db");
        auto opened = open_database(folder / "ostrel.db");
        if (!opened)
            die(opened.error().message());
        database = *opened;
        auto made = init_ostrel_registry(OstrelConfig(folder / "data"));
        if (!made)
            die(made.error().message());
        registry = *made;
        Ostrel recipe;
        recipe.id = "all-chunks";
        recipe.name = "All chunks";
        recipe.engine = EngineType::Sql;
        recipe.output.type = OutputType::Json;
        recipe.template_text = "select * from chunks";
        if (auto added = registry->add_ostrel(recipe); !added)
            die(added.error().message());
        recipe.id = "runaway";
        recipe.name = "Runaway";
        recipe.template_text = "with recursive r(n) as (select 1 union all select n + 1 from r) select n from r where n = 0";
        if (auto added = registry->add_ostrel(recipe); !added)
            die(added.error().message());
    }
    ~Home() { std::filesystem::remove_all(folder); }
};

Home& home()
{
    static Home shared;
    return shared;
}

void BM_AllChunksRecipe(benchmark::State& state)
{
    Home& shared = home();
    // Every row let through: the rows, the time and the answer's bytes (about 65 MB) raised.
    SqlRunLimits limits{.max_rows = k_chunks, .max_duration = std::chrono::minutes(5), .max_answer_bytes = std::size_t{1} << 30};
    std::size_t rows = 0;
    double heap_peak = 0;
    double sqlite_peak = 0;
    for (auto _ : state) {
        std::size_t before = g_live_bytes.load();
        g_peak_bytes.store(before);
        sqlite3_memory_highwater(1);
        auto answer = execute_ostrel_sql_command("all-chunks", ExecutionContext{}, *shared.database, *shared.registry, limits);
        if (!answer)
            die(answer.error().message());
        rows = (*answer)["data"].size();
        heap_peak = static_cast<double>(g_peak_bytes.load() - before);
        sqlite_peak = static_cast<double>(sqlite3_memory_highwater(0));
        benchmark::DoNotOptimize(answer);
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["heap_peak_MB"] = heap_peak / (1 << 20);
    state.counters["sqlite_peak_MB"] = sqlite_peak / (1 << 20);
}
BENCHMARK(BM_AllChunksRecipe)->Name("AllChunks/Recipe")->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_AllChunksPlainConnection(benchmark::State& state)
{
    Home& shared = home();
    sqlite3* connection = nullptr;
    if (sqlite3_open_v2(shared.database->path().c_str(), &connection, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        die("opening the plain connection");
    std::size_t rows = 0;
    double sqlite_peak = 0;
    for (auto _ : state) {
        sqlite3_memory_highwater(1);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(connection, "select * from chunks", -1, &statement, nullptr);
        rows = 0;
        std::size_t bytes = 0;
        int columns = sqlite3_column_count(statement);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            ++rows;
            for (int column = 0; column < columns; ++column) {
                if (sqlite3_column_type(statement, column) == SQLITE_TEXT)
                    bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
                else
                    bytes += static_cast<std::size_t>(sqlite3_column_int64(statement, column));
            }
        }
        sqlite3_finalize(statement);
        sqlite_peak = static_cast<double>(sqlite3_memory_highwater(0));
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_close_v2(connection);
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["sqlite_peak_MB"] = sqlite_peak / (1 << 20);
}
BENCHMARK(BM_AllChunksPlainConnection)->Name("AllChunks/PlainConnection")->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_AllChunksDefaultLimits(benchmark::State& state)
{
    Home& shared = home();
    for (auto _ : state) {
        auto answer = execute_ostrel_sql_command("all-chunks", ExecutionContext{}, *shared.database, *shared.registry);
        if (answer)
            die("the default row limit did not stop the query");
        benchmark::DoNotOptimize(answer);
    }
}
BENCHMARK(BM_AllChunksDefaultLimits)->Name("AllChunks/DefaultLimits")->Unit(benchmark::kMillisecond);

void BM_RunawayStop(benchmark::State& state)
{
    Home& shared = home();
    const auto limit = std::chrono::milliseconds(200);
    SqlRunLimits limits{.max_rows = 10'000, .max_duration = limit};
    double worst_ms = 0;
    double total_ms = 0;
    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        auto answer = execute_ostrel_sql_command("runaway", ExecutionContext{}, *shared.database, *shared.registry, limits);
        auto late = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started - limit).count();
        if (answer)
            die("the runaway query ended on its own");
        worst_ms = std::max(worst_ms, late);
        total_ms += late;
    }
    state.counters["after_deadline_ms"] = total_ms / static_cast<double>(state.iterations());
    state.counters["worst_after_deadline_ms"] = worst_ms;
}
BENCHMARK(BM_RunawayStop)->Name("RunawayStop")->Unit(benchmark::kMillisecond)->Iterations(10);

std::string long_word_query() { return "select * from " + std::string(1 << 20, 'a'); }
std::string long_spaces_query()
{
    std::string text = "select 1 from tags";
    while (text.size() < (1u << 20))
        text += " with t" + std::string(4096, ' ') + "x,";
    return text;
}

void BM_StaticCheck(benchmark::State& state, std::string (*make)())
{
    const std::string text = make();
    for (auto _ : state)
        benchmark::DoNotOptimize(check_sql_statement(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK_CAPTURE(BM_StaticCheck, LongWord, long_word_query)->Name("StaticCheck/LongWord")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StaticCheck, LongSpaces, long_spaces_query)->Name("StaticCheck/LongSpaces")->Unit(benchmark::kMillisecond);

void BM_LowerCaseFloor(benchmark::State& state)
{
    const std::string text = long_spaces_query();
    for (auto _ : state) {
        auto unicode = icu::UnicodeString::fromUTF8(text);
        unicode.toLower(icu::Locale::getRoot());
        benchmark::DoNotOptimize(unicode);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LowerCaseFloor)->Name("StaticCheck/LowerCaseFloor")->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ostrel::bench

BENCHMARK_MAIN();

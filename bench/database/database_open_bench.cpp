// Start-up cost of the database against its size.
//
// - Open/<size>: the whole `open_database` on a database already at the current version, as at
//   every start-up: settings, version check, vector-table set-up and the full integrity check.
// - IntegrityCheck/<size> and QuickCheck/<size>: the integrity check alone, and SQLite's cheaper
//   quick_check (which skips the index-content cross-check), for comparison.
// - UpgradeFromVersion11/<size>: `open_database` on a database of version 11, which runs migrations
//   12 to 27 (two rebuilds of the chunk table) before the integrity check; once per installation.
//
// The fixtures are generated once into the cache folder (see bench_fixture.hpp) and copied into a
// scratch folder before measuring. Times are with the file in the page cache (warm); a cold start
// additionally reads the whole file from disk for the integrity check.
//
// OSTREL_BENCH_DATABASE_SIZES selects sizes by name (comma-separated; default: all).

#include <benchmark/benchmark.h>
#include "util/log.hpp"

#include <cstdlib>
#include <unistd.h>

#include "database/bench_fixture.hpp"
#include "database/connection.hpp"
#include "database/database.hpp"
#include "database/vector_extension.hpp"
#include "sqlite3.h"

namespace ostrel::bench {
namespace {

const std::vector<FixtureSize> k_sizes = {
    {"small", 1'000, 10'000, true},
    {"medium", 10'000, 100'000, true},
    {"large", 30'000, 300'000, true},
};

std::filesystem::path scratch_folder()
{
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("ostrel-bench-database-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

void add_size_counters(benchmark::State& state, const FixtureSize& size, const std::filesystem::path& file)
{
    state.counters["documents"] = static_cast<double>(size.documents);
    state.counters["chunks"] = static_cast<double>(size.chunks);
    state.counters["file_MiB"] = static_cast<double>(std::filesystem::file_size(file)) / (1024.0 * 1024.0);
}

void open_current(benchmark::State& state, const FixtureSize& size)
{
    auto file = scratch_folder() / (size.name + "-open.db");
    copy_database(current_version_fixture(size), file);
    for (auto _ : state) {
        auto database = open_database(file);
        if (!database) {
            state.SkipWithError(database.error().message().c_str());
            break;
        }
        benchmark::DoNotOptimize(database);
    }
    add_size_counters(state, size, file);
}

void pragma_check(benchmark::State& state, const FixtureSize& size, const char* pragma)
{
    auto file = scratch_folder() / (size.name + "-check.db");
    copy_database(current_version_fixture(size), file);
    auto connection = Connection::open(file, SQLITE_OPEN_READWRITE);
    if (!connection) {
        state.SkipWithError(connection.error().message().c_str());
        return;
    }
    for (auto _ : state) {
        auto report = (*connection)->query_text(pragma);
        if (!report || report->value_or("") != "ok") {
            state.SkipWithError("the check did not answer ok");
            break;
        }
    }
    add_size_counters(state, size, file);
}

void upgrade_from_11(benchmark::State& state, const FixtureSize& size)
{
    auto source = version_11_fixture(size);
    auto file = scratch_folder() / (size.name + "-upgrade.db");
    for (auto _ : state) {
        state.PauseTiming();
        copy_database(source, file);
        state.ResumeTiming();
        auto database = open_database(file);
        if (!database) {
            state.SkipWithError(database.error().message().c_str());
            break;
        }
        state.PauseTiming();
        database->reset(); // closing (and its checkpoint) is not part of start-up
        state.ResumeTiming();
    }
    add_size_counters(state, size, source);
}

bool size_selected(const FixtureSize& size)
{
    const char* selection = std::getenv("OSTREL_BENCH_DATABASE_SIZES");
    if (selection == nullptr || *selection == '\0')
        return true;
    std::string list = std::string(",") + selection + ",";
    return list.find("," + size.name + ",") != std::string::npos;
}

void register_benchmarks()
{
    for (const auto& size : k_sizes) {
        if (!size_selected(size))
            continue;
        benchmark::RegisterBenchmark(("Open/" + size.name).c_str(), open_current, size)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("IntegrityCheck/" + size.name).c_str(), pragma_check, size, "PRAGMA integrity_check")
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("QuickCheck/" + size.name).c_str(), pragma_check, size, "PRAGMA quick_check")
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        if (size.name != "large") {
            benchmark::RegisterBenchmark(("UpgradeFromVersion11/" + size.name).c_str(), upgrade_from_11, size)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
}

} // namespace
} // namespace ostrel::bench

int main(int argc, char** argv)
{
    setenv("OSTREL_LOG", "warn", /*overwrite=*/0);
    ostrel::log::init_from_environment();
    if (auto registered = ostrel::register_vector_extension(); !registered) {
        std::fprintf(stderr, "bench_database: %s\n", registered.error().message().c_str());
        return 1;
    }
    ostrel::bench::register_benchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(ostrel::bench::scratch_folder(), ignored);
    return 0;
}

// The registry over 500 recipe files: a whole reload (folder, restore, reading and parsing every
// file, the swap under the write lock) beside reading the same files raw as the floor; the
// longest time a find on another thread waited during the reloads (the write lock's hold, as a
// reader feels it, plus any time the reader was not scheduled) as the counter `max_find_wait_us`,
// with the number of finds and of those over 1 ms; and listing 500 recipes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

#include "filesystem/file_read.hpp"
#include "ostrels/ostrel_registry.hpp"

namespace {

// Ids run from recipe-0 to recipe-499. The lookup thread below asks for "recipe-7", so the count
// must stay above 7 for that find to name an existing file.
constexpr int kRecipes = 500;

// Owns the recipe folder on disk: the constructor writes the files and the destructor deletes the
// whole tree. The process id in the path keeps two runs at the same time from sharing, and then
// deleting, one folder.
struct Folder {
    std::filesystem::path home;

    Folder()
    {
        home = std::filesystem::temp_directory_path() / ("ostrel-bench-registry-" + std::to_string(::getpid()));
        std::filesystem::create_directories(home / "ostrels");
        for (int index = 0; index < kRecipes; ++index) {
            auto id = "recipe-" + std::to_string(index);
            // The id matches the file's stem, so index 7 gives recipe-7.yaml holding "id:
            // recipe-7".
            std::string text = "# Recipe " + std::to_string(index) + "\n# A recipe of the benchmark\n\nid: " + id +
                               "\nname: Recipe " + std::to_string(index) +
                               "\ndescription: Rewrites the text in the chosen tone\noutput:\n  type: text\n"
                               "variables:\n  tone:\n    type: select\n    label: Tone\n    options: [formal, casual]\n    default: formal\n"
                               "params:\n  temperature: 0.3\n  mode: fast\nengine: llm\n"
                               "template: |\n  Rewrite in a {{variables.tone}} tone:\n  {{content}}\n"
                               "system: You are a careful editor.\nmeta:\n  builtin: false\n  author: user\n  version: 1.0.0\n"
                               "  tags: [writing]\n  created: 2025-01-15T10:30:00Z\n  updated: 2025-01-15T10:30:00Z\n"
                               "ui:\n  icon: sparkles\n  category: writing\n";
            std::FILE* file = std::fopen((home / "ostrels" / (id + ".yaml")).c_str(), "wb");
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        }
    }
    ~Folder() { std::filesystem::remove_all(home); }
};

Folder& folder()
{
    // Built on the first call and destroyed at normal program exit, so the files are written once
    // however many benchmarks a filter selects.
    static Folder shared;
    return shared;
}

// The calling thread reloads in the timed loop while a second thread looks up one recipe without
// pause. They share the registry and the four atomics, all declared before the thread and captured
// by reference, so the thread must be joined before this function returns.
void BM_LoadAllOstrels(benchmark::State& state)
{
    auto registry = ostrel::init_ostrel_registry(ostrel::OstrelConfig(folder().home));
    if (!registry) {
        state.SkipWithError(registry.error().message().c_str());
        return;
    }
    std::atomic<bool> done{false};
    std::atomic<long long> max_wait_ns{0};
    std::atomic<long long> finds{0};
    std::atomic<long long> slow_finds{0};
    std::thread reader([&] {
        while (!done.load()) {
            auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize((*registry)->find_ostrel("recipe-7"));
            // Spans the whole find, so the lookup's own work is counted along with any waiting.
            long long waited = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
            ++finds;
            if (waited > 1000000)
                ++slow_finds;
            long long seen = max_wait_ns.load();
            // Keeps the maximum: with 400 stored, a wait of 900 replaces it and a later 700 leaves
            // it alone. The weak exchange may fail spuriously; it then refreshes `seen`, and the
            // loop tries again.
            while (waited > seen && !max_wait_ns.compare_exchange_weak(seen, waited)) {
            }
        }
    });
    for (auto _ : state) {
        if (auto loaded = (*registry)->load_all_ostrels(); !loaded)
            state.SkipWithError(loaded.error().message().c_str());
    }
    // Must come before the join, or the reader would loop forever. The counters are read after the
    // join, when no find can still change them.
    done = true;
    reader.join();
    // Nanoseconds to microseconds: 2,500,000 ns is reported as 2500.
    state.counters["max_find_wait_us"] = static_cast<double>(max_wait_ns.load()) / 1000.0;
    state.counters["finds"] = static_cast<double>(finds.load());
    state.counters["finds_over_1ms"] = static_cast<double>(slow_finds.load());
}
BENCHMARK(BM_LoadAllOstrels)->Unit(benchmark::kMillisecond);

// The floor: the same 500 files read whole, nothing parsed.
void BM_ReadRecipeFilesRaw(benchmark::State& state)
{
    // Paths are gathered before the loop, so walking the directory isn't timed.
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder().home / "ostrels"))
        paths.push_back(entry.path());
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const auto& path : paths)
            bytes += ostrel::read_file_bytes(path)->size();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_ReadRecipeFilesRaw)->Unit(benchmark::kMillisecond);

void BM_ListRegistryOstrels(benchmark::State& state)
{
    // Loaded once outside the loop, so only the listing is measured.
    auto registry = ostrel::init_ostrel_registry(ostrel::OstrelConfig(folder().home));
    if (!registry) {
        state.SkipWithError(registry.error().message().c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize((*registry)->list_registry_ostrels());
}
BENCHMARK(BM_ListRegistryOstrels)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

// The workspace scan against the size of the workspace.
//
// - MarkdownScan/<n>: `scan_markdown_files` over a generated workspace of n Markdown documents
//   (what enabling semantic search and the index sync walk): one listing per folder and one
//   metadata read per entry, FileEntry built for each document.
// - FullListing/<n>: `scan_all_files` over the same tree (the page's file tree).
// - FindFloor/<n>: GNU find over the same tree with the same pruning and the same per-file
//   metadata (size and modification time printed), output discarded; a separate process, so it
//   includes one spawn. What the scan costs above this floor is ours.
//
// The trees are generated once into the cache folder (workspace_fixture.hpp). Times are with the
// tree in the page cache (warm), as on every scan but the first after boot. The complexity line
// of each family tells the growth with size (expected: linear).

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "filesystem/scan/workspace_scan.hpp"
#include "filesystem/workspace_fixture.hpp"

extern char** environ;

namespace ostrel::bench {

namespace {

void mark_documents(benchmark::State& state, std::size_t listed)
{
    state.SetComplexityN(state.range(0));
    state.counters["listed"] = static_cast<double>(listed);
    state.counters["per_file"] = benchmark::Counter(static_cast<double>(listed),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void MarkdownScan(benchmark::State& state)
{
    const auto root = generated_workspace(static_cast<std::size_t>(state.range(0)));
    std::size_t listed = 0;
    for (auto _ : state) {
        auto files = scan_markdown_files(root);
        if (!files) {
            state.SkipWithError(files.error().message().c_str());
            return;
        }
        listed = files->size();
        benchmark::DoNotOptimize(files->data());
    }
    mark_documents(state, listed);
}

void FullListing(benchmark::State& state)
{
    const auto root = generated_workspace(static_cast<std::size_t>(state.range(0)));
    std::size_t listed = 0;
    for (auto _ : state) {
        auto files = scan_all_files(root);
        listed = files.size();
        benchmark::DoNotOptimize(files.data());
    }
    mark_documents(state, listed);
}

// Runs find with the scan's rules, its output to /dev/null; false when it cannot be run.
bool run_find(const std::filesystem::path& root)
{
    const std::string root_text = root.string();
    const char* argv[] = {"find", root_text.c_str(), "-mindepth", "1", "(", "-name", ".*", "-o", "(", "-type", "d",
                          "(", "-name", "dist", "-o", "-name", "build", "-o", "-name", "target", "-o", "-name",
                          "node_modules", ")", ")", ")", "-prune", "-o", "-type", "f", "(", "-iname", "*.md", "-o",
                          "-iname", "*.markdown", "-o", "-iname", "*.txt", ")", "-printf", "%s %T@ %p\\n", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "find", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void FindFloor(benchmark::State& state)
{
    const auto root = generated_workspace(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        if (!run_find(root)) {
            state.SkipWithError("find could not be run");
            return;
        }
    }
    state.SetComplexityN(state.range(0));
}

void sizes(benchmark::internal::Benchmark* benchmark)
{
    for (std::int64_t documents : {1000, 3000, 10000, 30000})
        benchmark->Arg(documents);
    benchmark->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN)->UseRealTime();
}

BENCHMARK(MarkdownScan)->Apply(sizes);
BENCHMARK(FullListing)->Apply(sizes);
BENCHMARK(FindFloor)->Apply(sizes);

} // namespace

} // namespace ostrel::bench

BENCHMARK_MAIN();

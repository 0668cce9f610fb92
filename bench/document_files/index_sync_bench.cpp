// sync_document_index over a workspace of n documents, all indexed and unchanged (the common
// case: nothing to report, every file hashed).
//
// - UnchangedWorkspace/<n>: n Markdown files of about 4 KiB in 50 folders, one index row each
//   with the file's current hash. Warm page cache. The complexity line tells the growth with n
//   (expected: linear, dominated by reading and hashing the files).

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "database/database.hpp"
#include "database/vector_extension.hpp"
#include "document_files/core/index_sync.hpp"
#include "document_files/core/sync_change_rule.hpp"
#include "settings/ostrel_config.hpp"
#include "util/log.hpp"

namespace ostrel::bench {

namespace {

namespace fs = std::filesystem;

struct SyncWorkspace {
    fs::path home;
    std::shared_ptr<Database> database;
    std::unique_ptr<OstrelConfig> config;
};

// A fresh workspace of `documents` files, indexed; removed when the benchmark process ends.
SyncWorkspace make_workspace(std::size_t documents)
{
    log::init_from_environment(); // OSTREL_LOG=warn keeps the database's start-up lines out
    SyncWorkspace workspace;
    workspace.home = fs::temp_directory_path() / ("ostrel-sync-bench-" + std::to_string(::getpid()) + "-" +
                                                  std::to_string(documents));
    fs::remove_all(workspace.home);
    const fs::path root = workspace.home / "ws";
    fs::create_directories(workspace.home / "data");
    (void)register_vector_extension();
    workspace.database = open_database(workspace.home / "data" / "ostrel.db").value();
    workspace.config = std::make_unique<OstrelConfig>(new_app_config(workspace.home / "data"));
    std::ofstream(workspace.config->settings_path())
        << "workspaces:\n  roots:\n    - path: \"" << root.string() << "\"\n      indexing: false\n";
    const std::string body(4000, 'w');
    auto locked = workspace.database->lock();
    (void)locked->execute_batch("BEGIN");
    for (std::size_t doc_idx = 0; doc_idx < documents; ++doc_idx) {
        const fs::path folder = root / ("folder-" + std::to_string(doc_idx % 50));
        fs::create_directories(folder);
        const fs::path file = folder / ("doc-" + std::to_string(doc_idx) + ".md");
        std::ofstream(file) << "---\nid: doc_" << doc_idx << "\n---\n\n" << body << "\n";
        auto insert = locked->prepare("INSERT INTO document_index (id, file_path, file_name, file_hash, "
                                      "file_modified_at, title) VALUES (?1, ?2, 'n', ?3, 'now', 't')");
        (void)insert->bind_all("doc_" + std::to_string(doc_idx), file.string(), document_files::sync_content_hash(file));
        (void)insert->execute();
    }
    (void)locked->execute_batch("COMMIT");
    return workspace;
}

void UnchangedWorkspace(benchmark::State& state)
{
    const auto documents = static_cast<std::size_t>(state.range(0));
    SyncWorkspace workspace = make_workspace(documents);
    for (auto _ : state) {
        auto diff = document_files::sync_document_index(*workspace.database, *workspace.config);
        if (!diff || !diff->changed_files.empty()) {
            state.SkipWithError("the sync failed or reported changes");
            break;
        }
        benchmark::DoNotOptimize(diff->new_files.data());
    }
    state.SetComplexityN(state.range(0));
    state.counters["per_file"] = benchmark::Counter(static_cast<double>(documents),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
    workspace.database.reset();
    fs::remove_all(workspace.home);
}

BENCHMARK(UnchangedWorkspace)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

} // namespace ostrel::bench

BENCHMARK_MAIN();

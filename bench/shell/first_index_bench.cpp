// The page's first index of a workspace, beside its floor.
//
// - FirstIndex_Bridge/<n>: a new program on the generated workspace of n notes (OSTREL_BENCH_NOTES,
//   1000 unless set) runs the scripted first start of the page (sync_document_index, then one
//   index_file per note). Counters: sync_ms, index_ms, per_note_ms, notes.
// - FirstIndex_Floor/<n>: what `find` and `cmark-gfm` do on the same files: walk the tree, read
//   every note and parse it with the cmark-gfm library.

#include <fstream>
#include <sstream>

#include <benchmark/benchmark.h>
#include <cmark-gfm.h>

#include "filesystem/workspace_fixture.hpp"
#include "shell/page_start.hpp"

namespace ostrel::bench {
namespace {

namespace fs = std::filesystem;

void FirstIndex_Bridge(benchmark::State& state)
{
    const auto notes = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        ServedOstrel program(page_start_settings(notes));
        if (!program.started()) {
            state.SkipWithError("the server did not start");
            return;
        }
        auto start = run_page_start(program, notes);
        if (!start.ok) {
            state.SkipWithError("the page's first start failed");
            return;
        }
        // The time is that of the sync and the index calls, without the program's start and end.
        state.SetIterationTime((start.sync_ms + start.index_ms) / 1000.0);
        state.counters["sync_ms"] = start.sync_ms;
        state.counters["index_ms"] = start.index_ms;
        state.counters["notes"] = static_cast<double>(start.new_files);
        state.counters["skipped"] = static_cast<double>(start.skipped);
        state.counters["per_note_ms"] = start.new_files ? start.index_ms / static_cast<double>(start.new_files) : 0;
    }
    state.SetLabel(std::to_string(notes) + " notes");
}

void FirstIndex_Floor(benchmark::State& state)
{
    const auto notes = static_cast<std::size_t>(state.range(0));
    const auto root = generated_workspace(notes);
    for (auto _ : state) {
        std::size_t parsed = 0;
        // As `find <root> -name node_modules -prune -o -name '.*' -prune -o -name '*.md'`: the
        // folders the program's scan passes over are left out here too.
        for (auto entry = fs::recursive_directory_iterator(root); entry != fs::recursive_directory_iterator(); ++entry) {
            const auto name = entry->path().filename().string();
            if (entry->is_directory() && (name == "node_modules" || name.starts_with("."))) {
                entry.disable_recursion_pending();
                continue;
            }
            if (!entry->is_regular_file() || entry->path().extension() != ".md")
                continue;
            std::ifstream in(entry->path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            const std::string body = text.str();
            cmark_node* document = cmark_parse_document(body.data(), body.size(), CMARK_OPT_DEFAULT);
            cmark_node_free(document);
            ++parsed;
        }
        state.counters["notes"] = static_cast<double>(parsed);
    }
    state.SetLabel(std::to_string(notes) + " notes");
}

BENCHMARK(FirstIndex_Bridge)->Arg(static_cast<int64_t>(bench_notes()))->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(FirstIndex_Floor)->Arg(static_cast<int64_t>(bench_notes()))->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace ostrel::bench

// The page's first index of a workspace, beside its floor.
//
// - FirstIndex_Bridge/<n>/<case>: a new program on the generated workspace of n notes
//   (OSTREL_BENCH_NOTES, 1000 unless set) runs the scripted first start of the page
//   (sync_document_index, then one index_file per note). Counters: sync_ms, index_ms, per_note_ms,
//   cpu_per_note_ms (the program's processor time over the sync and the calls, per note), notes.
//   The cases (the page asks for missing ids to be minted in a root with indexing on):
//   0 notes with ids, root indexing off: nothing is minted or chunked;
//   1 notes with ids, root indexing on, automatic indexing off: nothing is chunked;
//   2 notes with ids, root indexing on, automatic indexing on: every note is chunked (no
//     embedding model, so the queued embedding jobs wait);
//   3 notes without ids, root indexing on, automatic indexing off: every note gets an id
//     written into it (a durable replacement of the file) before its row: the first index of a
//     folder that never met the program;
//   4 notes without ids, root indexing on, automatic indexing on: the same, and every note is
//     chunked too.
//   The script keeps as many index_file calls in flight as the page (its INDEX_CALLS_IN_FLIGHT).
// - FirstIndex_Floor/<n>: walking the same notes and parsing each with the cmark-gfm library, in
//   this process: the least any first index must do.
// - FirstIndex_DurableIdFloor/<n>: what writing an id into every note without one costs the file
//   system alone, as durably as the program writes it, with as many writers at once as the page
//   keeps calls in flight and nothing else (no parsing, no database, no HTTP): each note read, its
//   new text written into a temporary file beside it and flushed, swapped with the note in one
//   rename, the old version removed and the folder flushed. The least a first index of notes
//   without ids can take on this machine's disk.
// - FirstIndex_FindCmarkGfm/<n>: the same as whole programs, `find` listing the notes and
//   Debian's `cmark-gfm` tool rendering them (`find ... -print0 | xargs -0 cmark-gfm`); skipped
//   when the tool is not installed (`scripts/setup bench` installs it).

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <cmark-gfm.h>

#include "filesystem/workspace_fixture.hpp"
#include "search/peer_process.hpp"
#include "shell/page_start.hpp"

namespace ostrel::bench {
namespace {

namespace fs = std::filesystem;

struct FirstIndexCase {
    const char* name;
    bool ids;
    bool root_indexing;
    bool chunks;
};

constexpr FirstIndexCase kCases[] = {
    {"ids, root indexing off", true, false, false},
    {"ids, no chunks", true, true, false},
    {"ids, chunked", true, true, true},
    {"ids minted, no chunks", false, true, false},
    {"ids minted, chunked", false, true, true},
};

void FirstIndex_Bridge(benchmark::State& state)
{
    const auto notes = static_cast<std::size_t>(state.range(0));
    const FirstIndexCase& index_case = kCases[state.range(1)];
    for (auto _ : state) {
        std::optional<WorkspaceWithoutIds> fresh;
        if (!index_case.ids)
            fresh.emplace(notes);
        const fs::path root = fresh ? fresh->root() : generated_workspace(notes);
        ServedOstrel program(root_settings(root, index_case.root_indexing));
        if (!program.started()) {
            state.SkipWithError("the server did not start");
            return;
        }
        if (index_case.chunks) {
            httplib::Client client("127.0.0.1", program.target().port);
            std::string refusal;
            call(client, program.target(), "set_setting", {{"key", "indexing_enabled"}, {"value", "true"}}, &refusal);
            if (!refusal.empty()) {
                state.SkipWithError("automatic indexing could not be switched on");
                return;
            }
        }
        auto start = run_page_start(program, root, index_case.root_indexing);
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
        // The program's processor time per note: steadier than the wall time on a loaded machine.
        state.counters["cpu_per_note_ms"] =
            start.new_files ? start.server_cpu_ms / static_cast<double>(start.new_files) : 0;
        state.counters["per_note_ms"] = start.new_files ? start.index_ms / static_cast<double>(start.new_files) : 0;
    }
    state.SetLabel(std::to_string(notes) + " notes, " + index_case.name);
}

void FirstIndex_Floor(benchmark::State& state)
{
    const auto notes = static_cast<std::size_t>(state.range(0));
    const auto root = generated_workspace(notes);
    for (auto _ : state) {
        std::size_t parsed = 0;
        // As `find` lists the notes, each parsed as cmark-gfm parses it.
        for_each_note(root, [&](const fs::path& note) {
            const std::string body = read_note(note);
            cmark_node* document = cmark_parse_document(body.data(), body.size(), CMARK_OPT_DEFAULT);
            cmark_node_free(document);
            ++parsed;
        });
        state.counters["notes"] = static_cast<double>(parsed);
    }
    state.SetLabel(std::to_string(notes) + " notes");
}

// One note given an id as durably as the program gives it one; false when a step failed.
bool write_id_durably(const fs::path& note, std::size_t number)
{
    const std::string body = read_note(note);
    const std::string stamped = "---\nid: doc_" + std::to_string(100000000000 + number) + "\n" +
                                (body.starts_with("---\n") ? body.substr(4) : "---\n\n" + body);
    const fs::path temp = note.parent_path() / ("." + note.filename().string() + ".floor.tmp");
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, stamped.data(), stamped.size()) == static_cast<ssize_t>(stamped.size()) &&
                         ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, note.c_str(), RENAME_EXCHANGE) != 0)
        return false;
    ::unlink(temp.c_str());
    const int folder = ::open(note.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool flushed = folder >= 0 && ::fsync(folder) == 0;
    ::close(folder);
    return flushed;
}

void FirstIndex_DurableIdFloor(benchmark::State& state)
{
    const auto notes = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        WorkspaceWithoutIds fresh(notes);
        std::vector<fs::path> paths;
        for_each_note(fresh.root(), [&](const fs::path& note) { paths.push_back(note); });
        state.ResumeTiming();
        std::atomic<std::size_t> next = 0;
        std::atomic<bool> failed = false;
        std::vector<std::thread> writers;
        for (std::size_t writer = 0; writer < index_calls_in_flight(); ++writer)
            writers.emplace_back([&] {
                for (std::size_t i = next++; i < paths.size(); i = next++)
                    if (!write_id_durably(paths[i], i))
                        failed = true;
            });
        for (auto& writer : writers)
            writer.join();
        state.PauseTiming();
        if (failed) {
            state.SkipWithError("a durable write failed");
            return;
        }
        state.counters["notes"] = static_cast<double>(paths.size());
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(notes) + " notes");
}

void FirstIndex_FindCmarkGfm(benchmark::State& state)
{
    const auto notes = static_cast<std::size_t>(state.range(0));
    if (!peer_available("cmark-gfm")) {
        state.SkipWithError("cmark-gfm is not installed");
        return;
    }
    const auto root = generated_workspace(notes).string();
    // The folders the program's scan passes over are left out here too.
    const std::string script = "find \"$0\" -name node_modules -prune -o -name '.*' -prune -o -name '*.md' -print0 | "
                               "xargs -0 cmark-gfm";
    for (auto _ : state) {
        if (!run_peer({"sh", "-c", script, root}, false, 0)) {
            state.SkipWithError("find | cmark-gfm failed");
            return;
        }
    }
    state.SetLabel(std::to_string(notes) + " notes");
}

BENCHMARK(FirstIndex_Bridge)
    ->ArgsProduct({{static_cast<int64_t>(bench_notes())}, {0, 1, 2, 3, 4}})
    ->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(FirstIndex_Floor)->Arg(static_cast<int64_t>(bench_notes()))->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FirstIndex_DurableIdFloor)->Arg(static_cast<int64_t>(bench_notes()))->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FirstIndex_FindCmarkGfm)->Arg(static_cast<int64_t>(bench_notes()))->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace ostrel::bench

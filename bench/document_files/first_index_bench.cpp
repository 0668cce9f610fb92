// The per-note work of the page's first index: index_file, as the command runs it (the read check,
// then the file's id minted and stamped, its row written and its text chunked), over notes that
// carry no id yet. Every iteration indexes a fresh set of notes (written, untimed, before it).
//
// - FirstIndexFiles/<n>/<case>: n notes of about 3 KiB with a heading and a few paragraphs in 20
//   folders, under a root with indexing on. The counter per_note is the time of one index_file.
//   Case 0: the notes carry ids and automatic indexing is off (a row written, nothing chunked);
//   case 1: ids, automatic indexing on (chunked too); case 2: no ids, automatic indexing on (every
//   note also gets an id written into it); case 3: no ids, automatic indexing off (an id written
//   and a row, as in the first index of a folder that never met the program). The counter batches
//   is the number of joined
//   transactions an iteration's rows took (database/joined_writes.hpp): near the number of notes with
//   one caller, and fewer as more calls are in flight.
//   `strace -f -c` on this benchmark gives the system calls per note.

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "database/database.hpp"
#include "database/vector_extension.hpp"
#include "document_files/core/index_file.hpp"
#include "filesystem/write_guard.hpp"
#include "filesystem/write_guard_call.hpp"
#include "filesystem/write_guard_startup.hpp"
#include "settings/ostrel_config.hpp"
#include "util/log.hpp"

namespace ostrel::bench {

namespace {

namespace fs = std::filesystem;

std::string note_text(std::size_t note, std::size_t round, bool with_id)
{
    const std::string n = std::to_string(note);
    std::string text = with_id ? "---\nid: doc_bench_" + std::to_string(round) + "_" + n + "\n---\n" : "";
    text += "# Note " + n + "\n\n";
    for (int paragraph = 0; paragraph < 8; ++paragraph)
        text += "Paragraph " + std::to_string(paragraph) + " of note " + n +
                " names the parties, the goods and the dates, and says who pays for the delivery, "
                "when the risk passes and what happens to a refused delivery.\n\n";
    return text;
}

struct IndexHome {
    explicit IndexHome(bool chunks)
    {
        log::init_from_environment(); // OSTREL_LOG=warn keeps the per-note lines out
        // Outside the system's temporary folder as the benchmark sees it: files there are never
        // chunked, and the notes of a real workspace are.
        // The folder as it was before the first home changed TMPDIR.
        static const fs::path base = fs::temp_directory_path();
        home = base / ("ostrel-first-index-bench-" + std::to_string(::getpid()));
        fs::remove_all(home);
        fs::create_directories(home / "data");
        fs::create_directories(home / "systmp");
        setenv("TMPDIR", (home / "systmp").c_str(), 1);
        (void)register_vector_extension();
        database = open_database(home / "data" / "ostrel.db").value();
        config = std::make_shared<OstrelConfig>(new_app_config(home / "data"));
        std::ofstream(config->settings_path())
            << "workspaces:\n  roots:\n    - path: \"" << (home / "ws").string() << "\"\n      indexing: true\n";
        if (chunks)
            (void)database->lock()->execute_batch(
                "INSERT OR REPLACE INTO settings (key, value) VALUES ('indexing_enabled', 'true')");
        guard = start_write_guard(config, home / "config");
    }
    ~IndexHome()
    {
        guard.reset();
        database.reset();
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }

    // `notes` new notes in a folder of their own; gives their paths.
    std::vector<std::string> write_notes(std::size_t notes, std::size_t round, bool with_ids)
    {
        std::vector<std::string> paths;
        for (std::size_t note = 0; note < notes; ++note) {
            const fs::path folder =
                home / "ws" / ("round-" + std::to_string(round)) / ("folder-" + std::to_string(note % 20));
            fs::create_directories(folder);
            const fs::path file = folder / ("note-" + std::to_string(note) + ".md");
            std::ofstream(file) << note_text(note, round, with_ids);
            paths.push_back(file.string());
        }
        return paths;
    }

    fs::path home;
    std::shared_ptr<Database> database;
    std::shared_ptr<OstrelConfig> config;
    std::unique_ptr<WriteGuard> guard;
};

// One index_file as the command runs it: the read check, then the command's body.
bool index_note(IndexHome& home, const std::string& path)
{
    WriteGuardCall checks(*home.guard);
    return checks.check_read_allowed(path) &&
           document_files::index_file(*home.database, *home.config, checks, path, document_files::MintIfMissing::Yes);
}

// Indexes a fresh set of notes in every iteration with `callers` calls at a time: one runs them one
// after another on the benchmark's thread, more run them from as many threads, as the page keeps
// them in flight.
void index_fresh_notes(benchmark::State& state, std::size_t callers)
{
    const auto notes = static_cast<std::size_t>(state.range(0));
    const bool ids = state.range(1) < 2;
    IndexHome home(state.range(1) == 1 || state.range(1) == 2);
    std::size_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<std::string> paths = home.write_notes(notes, round++, ids);
        state.ResumeTiming();
        std::atomic<std::size_t> next = 0;
        std::atomic<bool> failed = false;
        const auto take_notes = [&] {
            for (std::size_t i = next++; i < paths.size() && !failed; i = next++)
                if (!index_note(home, paths[i]))
                    failed = true;
        };
        if (callers == 1) {
            take_notes();
        } else {
            std::vector<std::thread> threads;
            for (std::size_t caller = 0; caller < callers; ++caller)
                threads.emplace_back(take_notes);
            for (auto& thread : threads)
                thread.join();
        }
        if (failed) {
            state.SkipWithError("index_file failed");
            return;
        }
    }
    state.counters["batches"] =
        benchmark::Counter(static_cast<double>(home.database->joined_batches()), benchmark::Counter::kAvgIterations);
    state.counters["per_note"] = benchmark::Counter(static_cast<double>(notes),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void FirstIndexFiles(benchmark::State& state) { index_fresh_notes(state, 1); }

// The same calls, as many at a time as the page keeps in flight (its INDEX_CALLS_IN_FLIGHT;
// OSTREL_BENCH_IN_FLIGHT to try others).
void FirstIndexFilesInFlight(benchmark::State& state)
{
    const char* text = std::getenv("OSTREL_BENCH_IN_FLIGHT");
    index_fresh_notes(state, text && std::atol(text) > 0 ? static_cast<std::size_t>(std::atol(text)) : 16);
}

BENCHMARK(FirstIndexFiles)->ArgsProduct({{1000}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(FirstIndexFilesInFlight)->ArgsProduct({{1000}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

} // namespace ostrel::bench

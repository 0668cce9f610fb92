// The per-note work of the page's first index: index_file, as the command runs it (the read check,
// then the file's id minted and stamped, its row written and its text chunked), over notes that
// carry no id yet. Every iteration indexes a fresh set of notes (written, untimed, before it).
//
// - FirstIndexFiles/<n>: n notes of about 3 KiB with a heading and a few paragraphs in 20 folders,
//   under a root with indexing on. The counter per_note is the time of one index_file.
//   `strace -f -c` on this benchmark gives the system calls per note.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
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

std::string note_text(std::size_t note)
{
    const std::string n = std::to_string(note);
    std::string text = "# Note " + n + "\n\n";
    for (int paragraph = 0; paragraph < 8; ++paragraph)
        text += "Paragraph " + std::to_string(paragraph) + " of note " + n +
                " names the parties, the goods and the dates, and says who pays for the delivery, "
                "when the risk passes and what happens to a refused delivery.\n\n";
    return text;
}

struct IndexHome {
    IndexHome()
    {
        log::init_from_environment(); // OSTREL_LOG=warn keeps the per-note lines out
        // Outside the system's temporary folder as the benchmark sees it: files there are never
        // chunked, and the notes of a real workspace are.
        home = fs::temp_directory_path() / ("ostrel-first-index-bench-" + std::to_string(::getpid()));
        fs::remove_all(home);
        fs::create_directories(home / "data");
        fs::create_directories(home / "systmp");
        setenv("TMPDIR", (home / "systmp").c_str(), 1);
        (void)register_vector_extension();
        database = open_database(home / "data" / "ostrel.db").value();
        config = std::make_shared<OstrelConfig>(new_app_config(home / "data"));
        std::ofstream(config->settings_path())
            << "workspaces:\n  roots:\n    - path: \"" << (home / "ws").string() << "\"\n      indexing: true\n";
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
    std::vector<std::string> write_notes(std::size_t notes, std::size_t round)
    {
        std::vector<std::string> paths;
        for (std::size_t note = 0; note < notes; ++note) {
            const fs::path folder =
                home / "ws" / ("round-" + std::to_string(round)) / ("folder-" + std::to_string(note % 20));
            fs::create_directories(folder);
            const fs::path file = folder / ("note-" + std::to_string(note) + ".md");
            std::ofstream(file) << note_text(note);
            paths.push_back(file.string());
        }
        return paths;
    }

    fs::path home;
    std::shared_ptr<Database> database;
    std::shared_ptr<OstrelConfig> config;
    std::unique_ptr<WriteGuard> guard;
};

void FirstIndexFiles(benchmark::State& state)
{
    const auto notes = static_cast<std::size_t>(state.range(0));
    IndexHome home;
    std::size_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<std::string> paths = home.write_notes(notes, round++);
        state.ResumeTiming();
        for (const std::string& path : paths) {
            WriteGuardCall checks(*home.guard);
            if (!checks.check_read_allowed(path) ||
                !document_files::index_file(*home.database, *home.config, checks, path,
                                            document_files::MintIfMissing::Yes)) {
                state.SkipWithError("index_file failed");
                return;
            }
        }
    }
    state.counters["per_note"] = benchmark::Counter(static_cast<double>(notes),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

BENCHMARK(FirstIndexFiles)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

} // namespace ostrel::bench

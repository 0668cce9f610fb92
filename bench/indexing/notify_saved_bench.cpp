// A save as the page reports it: notify_document_saved on a 1 MB and a 20 MB document, end to end
// (the read, the chunking, the chunks' hashes and the one transaction that stores them). Beside it
// the floor: reading and hashing the same file, which any save check must do. Each iteration is a
// first save (the document's chunks are deleted, untimed, before it); then a save of the unchanged
// text, which keeps every chunk and writes none; then saves after an edit in the middle (one
// sentence added, or one word replaced by one of its length; then undone, in turns), which chunk
// only around the edit; the added sentence also moves the offsets of every chunk after it, and
// those rows are written again.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "database/database.hpp"
#include "database/vector_extension.hpp"
#include "filesystem/file_read.hpp"
#include "indexing/chunk_store/run_chunk_document.hpp"
#include "indexing/document_indexing.hpp"
#include "settings/ostrel_config.hpp"
#include "util/content_hash.hpp"

namespace {

using namespace ostrel;

void run(Database& database, const std::string& sql)
{
    auto connection = database.lock();
    if (!connection->execute_batch(sql))
        std::abort();
}

// Sections of a heading and two paragraphs, about 700 bytes each, every one different, until the
// text holds `bytes`.
std::string make_document(std::size_t bytes)
{
    std::string text = "---\ntitle: Long\n---\n";
    for (std::size_t section = 0; text.size() < bytes; ++section) {
        const std::string n = std::to_string(section);
        text += "# Clause " + n + "\n\nThe buyer pays invoice " + n +
                " within thirty days of its date. Late payment carries interest at the statutory rate, and "
                "reminders are sent after seven and after fourteen days, each naming the invoice and its amount.\n\n"
                "Goods of order " + n +
                " are delivered to the address in the order. The risk passes to the buyer when the goods are "
                "handed over at that address, not before, and a refused delivery is stored at the buyer's cost "
                "until it is collected or sent again.\n\n";
    }
    return text;
}

struct SaveHome {
    SaveHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        folder = std::filesystem::canonical(pattern);
        std::filesystem::create_directories(folder / "ws");
        config = std::make_unique<OstrelConfig>(new_app_config(folder));
        std::ofstream(config->settings_path())
            << "workspaces:\n  roots:\n    - path: \"" << (folder / "ws").string() << "\"\n      indexing: true\n";
        (void)register_vector_extension();
        auto opened = open_database(folder / "ostrel.db");
        if (!opened)
            std::abort();
        database = *opened;
        run(*database, "INSERT OR REPLACE INTO settings (key, value) VALUES ('indexing_enabled', 'true')");
        for (std::size_t megabytes : {1, 20}) {
            const auto path = document_path(megabytes);
            std::ofstream(path) << make_document(megabytes * 1024 * 1024);
            run(*database, "INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title) "
                           "VALUES ('doc-" + std::to_string(megabytes) + "', '" + path.string() +
                               "', 'long.md', 'h', '2026-01-01', 'Long')");
        }
    }
    ~SaveHome()
    {
        database.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path document_path(std::size_t megabytes) const
    {
        return folder / "ws" / ("long-" + std::to_string(megabytes) + ".md");
    }

    std::filesystem::path folder;
    std::unique_ptr<OstrelConfig> config;
    std::shared_ptr<Database> database;
};

SaveHome& home()
{
    static SaveHome instance;
    return instance;
}

void BM_FirstSave(benchmark::State& state)
{
    const auto megabytes = static_cast<std::size_t>(state.range(0));
    const std::string path = home().document_path(megabytes).string();
    for (auto _ : state) {
        state.PauseTiming();
        run(*home().database, "DELETE FROM chunks WHERE document_id = 'doc-" + std::to_string(megabytes) + "'");
        state.ResumeTiming();
        if (!indexing::notify_document_saved(*home().database, *home().config, path))
            std::abort();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(path)));
}
BENCHMARK(BM_FirstSave)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);

void BM_UnchangedSave(benchmark::State& state)
{
    const auto megabytes = static_cast<std::size_t>(state.range(0));
    const std::string path = home().document_path(megabytes).string();
    if (!indexing::notify_document_saved(*home().database, *home().config, path))
        std::abort();
    for (auto _ : state)
        if (!indexing::notify_document_saved(*home().database, *home().config, path))
            std::abort();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(path)));
}
BENCHMARK(BM_UnchangedSave)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);

// The document with an edit of the paragraph in its middle: a sentence added, which moves every
// chunk after it, or a word replaced by one of the same length, which moves none.
enum class Edit : std::uint8_t { AddSentence, SameLengthWord };

std::string edited_document(std::size_t megabytes, Edit edit)
{
    std::string text = make_document(megabytes * 1024 * 1024);
    const std::size_t middle = text.find(" within thirty days", text.size() / 2);
    if (edit == Edit::AddSentence)
        text.insert(middle, " (or the day named in the order, if later)");
    else
        text.replace(middle, 14, " within ninety");
    return text;
}

// Saves after the edit and after its undoing, in turns: each save is a change.
void run_changed_saves(benchmark::State& state, Edit edit)
{
    const auto megabytes = static_cast<std::size_t>(state.range(0));
    const std::string path = home().document_path(megabytes).string();
    const std::string texts[2] = {make_document(megabytes * 1024 * 1024), edited_document(megabytes, edit)};
    std::ofstream(path, std::ios::binary | std::ios::trunc) << texts[0];
    if (!indexing::notify_document_saved(*home().database, *home().config, path))
        std::abort();
    std::size_t turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        turn ^= 1;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << texts[turn];
        state.ResumeTiming();
        if (!indexing::notify_document_saved(*home().database, *home().config, path))
            std::abort();
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << texts[0];
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(path)));
}

void BM_ChangedSave(benchmark::State& state)
{
    run_changed_saves(state, Edit::AddSentence);
}
BENCHMARK(BM_ChangedSave)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);

void BM_ChangedSaveSameLength(benchmark::State& state)
{
    run_changed_saves(state, Edit::SameLengthWord);
}
BENCHMARK(BM_ChangedSaveSameLength)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);

void BM_ReadAndHashFloor(benchmark::State& state)
{
    const auto path = home().document_path(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto text = read_regular_file_up_to(path, indexing::kMaxChunkedFileBytes);
        if (!text)
            std::abort();
        benchmark::DoNotOptimize(sha256_hex(*text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(path)));
}
BENCHMARK(BM_ReadAndHashFloor)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);

} // namespace

// The chunking of a whole workspace beside its floors: a generated workspace of
// OSTREL_BENCH_CHUNK_NOTES notes (10,000 by default, each with front matter, headings, paragraphs,
// a list and a code block, 2 to 8 KB) is walked, every note read and cut by the chunker as the
// chunk store cuts it (front matter removed, 500 and 50 tokens). Beside it, best of 3, warm cache:
// - find: the walk alone (`find ROOT -type f -name '*.md'`);
// - cmark-gfm: Debian's cmark-gfm tool parsing the same bytes (the notes concatenated by
//   find -exec cat, with the table, strikethrough and task-list extensions, smart punctuation and
//   source positions, XML out), the parse our adapter stands on.

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "filesystem/file_read.hpp"
#include "indexing/chunk_store/chunk_sync.hpp"
#include "search/peer_process.hpp"

namespace ostrel::bench {
namespace {

namespace fs = std::filesystem;

std::string note(std::mt19937& random, std::size_t idx)
{
    std::string text = "---\nid: note-" + std::to_string(idx) + "\ntitle: Note " + std::to_string(idx) + "\n---\n\n";
    const std::size_t target = 2000 + random() % 6000;
    int section = 0;
    while (text.size() < target) {
        text += "## Section " + std::to_string(++section) + "\n\n";
        for (int para = 0; para < 3; ++para) {
            text += "The \"party\" shall pay the invoice within *thirty* days of written notice -- see `clause " +
                    std::to_string(para) + "`. Any delay is a breach... ";
            text += "Further terms apply to delivery and warranty as agreed.\n\n";
        }
        text += "- first item\n- second item with [a link](http://example.invalid)\n\n";
        if (section % 3 == 0)
            text += "```\nlet total = sum(items);\n```\n\n";
    }
    return text;
}

fs::path generated_workspace(std::size_t notes)
{
    const fs::path root = bench_cache_folder("chunking") / ("notes-" + std::to_string(notes));
    if (fs::exists(root / ".complete"))
        return root;
    fs::remove_all(root);
    std::mt19937 random(7);
    for (std::size_t idx = 0; idx < notes; ++idx) {
        const fs::path folder = root / ("folder-" + std::to_string(idx % 100));
        fs::create_directories(folder);
        std::ofstream(folder / ("note-" + std::to_string(idx) + ".md"), std::ios::binary) << note(random, idx);
    }
    std::ofstream(root / ".complete") << "done\n";
    return root;
}

} // namespace
} // namespace ostrel::bench

int main()
{
    using namespace ostrel::bench;
    const fs::path root = generated_workspace(env_size("OSTREL_BENCH_CHUNK_NOTES", 10000));
    std::uint64_t bytes = 0;
    std::size_t chunks = 0;
    const double ours = best_seconds(3, [&] {
        bytes = 0;
        chunks = 0;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".md")
                continue;
            auto text = ostrel::read_regular_file_up_to(entry.path(), 64 * 1024 * 1024);
            if (!text)
                continue;
            bytes += text->size();
            chunks += ostrel::indexing::chunk_file_text(*text, "Note").size();
        }
    });
    const double megabytes = static_cast<double>(bytes) / 1e6;
    std::printf("workspace %s: %.0f MB, %zu chunks\n", root.c_str(), megabytes, chunks);
    std::printf("%-30s %10s %10s %10s\n", "step", "seconds", "MB/s", "ours/this");
    std::printf("%-30s %10.3f %10.0f %10s\n", "walk, read and chunk (ours)", ours, megabytes / ours, "1.00");
    const double find = best_seconds(3, [&] { (void)run_peer({"find", root.string(), "-type", "f", "-name", "*.md"}, false); });
    std::printf("%-30s %10.3f %10.0f %10.2f\n", "find (walk only)", find, megabytes / find, ours / find);
    if (peer_available("cmark-gfm")) {
        const std::string pipeline = "find '" + root.string() +
                                     "' -type f -name '*.md' -exec cat {} + | cmark-gfm --smart --sourcepos -e table "
                                     "-e strikethrough -e tasklist -t xml > /dev/null";
        const double parse = best_seconds(3, [&] { (void)run_peer({"sh", "-c", pipeline}, false); });
        std::printf("%-30s %10.3f %10.0f %10.2f\n", "cmark-gfm (parse only)", parse, megabytes / parse, ours / parse);
    } else {
        std::printf("cmark-gfm is not installed (scripts/setup installs it): no parse floor\n");
    }
    return 0;
}

/*
 * Builds trees of Markdown documents on disk and returns their root, reusing a tree that is
 * already there. A missing tree is filled under a scratch name and takes its final name last. One
 * random engine runs through the documents in index order, so an added or moved draw changes all
 * text after it. Failed writes and renames end the process instead of reaching the caller.
 */
#include "filesystem/workspace_fixture.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

namespace ostrel::bench {

namespace {

// Bump when the generated content changes, so that old cached trees are not reused.
constexpr int k_generator_version = 1;
// These sizes shape the tree but are not part of its folder name, so a change here also needs a
// new generator version.
constexpr std::size_t k_files_per_folder = 50;
constexpr std::size_t k_folders_per_area = 10;
constexpr std::size_t k_ignored_files = 500;

[[noreturn]] void die(const std::string& what)
{
    std::fprintf(stderr, "bench_filesystem: %s\n", what.c_str());
    std::exit(1);
}

void write_file(const std::filesystem::path& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out)
        die("cannot write " + path.string());
}

// Stops at the first length that reaches the target, so the text runs over by at most 10
// characters: a nine-letter word and ".\n" added one short of it.
std::string filler_text(std::mt19937_64& random, std::size_t bytes)
{
    static const char* const k_words[] = {"agreement", "party", "shall", "notice", "term", "the", "of", "and",
                                          "payment", "liability", "section", "within", "days", "written", "consent",
                                          "governing", "law", "clause", "data", "service", "provider", "customer"};
    std::string text;
    while (text.size() < bytes) {
        text += k_words[random() % std::size(k_words)];
        text += (random() % 12 == 0) ? ".\n" : " ";
    }
    return text;
}

std::string document(std::mt19937_64& random, std::size_t index)
{
    char id[17];
    // Four characters, 12 hex digits and the terminator fill the 17 bytes exactly; index 255 gives
    // doc_0000000000ff.
    std::snprintf(id, sizeof id, "doc_%012zx", index);
    return std::string("---\nid: ") + id + "\ntitle: Document " + std::to_string(index) +
           "\ncreated: 2025-03-14T09:26:53Z\nmodified: 2025-03-14T09:26:53Z\ntags:\n- bench\nstatus: active\n---\n\n# Heading\n\n" +
           filler_text(random, 1300) + "\n";
}

void fill(const std::filesystem::path& root, std::size_t documents)
{
    std::mt19937_64 random(documents);
    for (std::size_t index = 0; index < documents; ++index) {
        // Index 1234 falls in folder 24, which is area-2/topic-4.
        const std::size_t folder = index / k_files_per_folder;
        const auto dir = root / ("area-" + std::to_string(folder / k_folders_per_area)) /
                         ("topic-" + std::to_string(folder % k_folders_per_area));
        // The first document of each folder creates it, so the indexes must run in ascending
        // order.
        if (index % k_files_per_folder == 0) {
            std::filesystem::create_directories(dir);
            write_file(dir / "scan.pdf", "%PDF-1.4 not a document");
            write_file(dir / "notes.txt", "plain notes\n");
        }
        write_file(dir / ("doc-" + std::to_string(index) + ".md"), document(random, index));
    }
    // These files end in .md too, so a walk that fails to skip the two folders meets 1,000 extra
    // Markdown files.
    for (const char* ignored : {"node_modules/pkg", ".git/objects"}) {
        std::filesystem::create_directories(root / ignored);
        for (std::size_t index = 0; index < k_ignored_files; ++index)
            write_file(root / ignored / ("f" + std::to_string(index) + ".md"), "ignored\n");
    }
}

} // namespace

std::filesystem::path workspace_cache_folder()
{
    // A variable set to an empty string counts as unset and falls through to the next choice.
    if (const char* explicit_folder = std::getenv("OSTREL_BENCH_CACHE"); explicit_folder && *explicit_folder)
        return std::filesystem::path(explicit_folder) / "filesystem";
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache)
        return std::filesystem::path(cache) / "ostrel-bench" / "filesystem";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "/tmp") / ".cache" / "ostrel-bench" / "filesystem";
}

std::filesystem::path generated_workspace(std::size_t documents)
{
    const auto folder = workspace_cache_folder();
    const auto name = "workspace-g" + std::to_string(k_generator_version) + "-" + std::to_string(documents);
    const auto root = folder / name;
    // Existence is enough proof of a full tree, because the root name appears only through the
    // rename below.
    if (std::filesystem::exists(root))
        return root;
    std::fprintf(stderr, "bench_filesystem: generating %s (once)...\n", root.c_str());
    // A sibling of the final folder, so the rename moves no file contents; leftovers of an
    // interrupted run are cleared first.
    const auto scratch = folder / (name + ".tmp");
    std::error_code error;
    std::filesystem::remove_all(scratch, error);
    std::filesystem::create_directories(scratch, error);
    if (error)
        die("cannot create " + scratch.string() + ": " + error.message());
    fill(scratch, documents);
    std::filesystem::rename(scratch, root, error);
    if (error)
        die("cannot rename " + scratch.string() + ": " + error.message());
    return root;
}

} // namespace ostrel::bench

// export_to_html beside its floor and beside a peer.
//
// In process: a generated 5 MB Markdown document (OSTREL_BENCH_EXPORT_MB) exported by
// export_markdown_to_html for each font key, the first export of a family (which builds that
// family's font-face text, once per process) and the best of the later ones
// (OSTREL_BENCH_EXPORT_RUNS, 5 by default), beside cmark-gfm's own parse and HTML rendering of the
// same text with the same extensions (the floor), each later export right after a floor run. The
// goal: later exports within 1.3 times the floor, in processor time.
//
// As processes: `ostrel invoke export_to_html -` (the arguments on standard input, a data folder
// of its own made once before) beside `pandoc -f gfm -t html --standalone` on the same text, best
// of 3; printed with pandoc's time over ours.
//
// `bench_export inprocess` or `bench_export processes` runs one half.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
#include <nlohmann/json.hpp>

#include "export/html_export.hpp"
#include "export/markdown_document_generator.hpp"
#include "search/peer_process.hpp"

namespace ostrel::bench {
namespace {

namespace fs = std::filesystem;

// cmark-gfm alone: parse with tables, strikethrough and task lists, raw HTML kept, and render.
std::size_t cmark_html(const std::string& text)
{
    static std::once_flag registered;
    std::call_once(registered, cmark_gfm_core_extensions_ensure_registered);
    cmark_parser* parser = cmark_parser_new(CMARK_OPT_UNSAFE);
    for (const char* name : {"table", "strikethrough", "tasklist"})
        cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
    cmark_parser_feed(parser, text.data(), text.size());
    cmark_node* root = cmark_parser_finish(parser);
    char* html = cmark_render_html(root, CMARK_OPT_UNSAFE, nullptr);
    const std::size_t size = std::char_traits<char>::length(html);
    cmark_get_default_mem_allocator()->free(html);
    cmark_node_free(root);
    cmark_parser_free(parser);
    return size;
}

std::string document()
{
    return generate_markdown_document(env_size("OSTREL_BENCH_EXPORT_MB", 5) * 1'000'000);
}

void bench_in_process(const std::string& text)
{
    const int runs = static_cast<int>(env_size("OSTREL_BENCH_EXPORT_RUNS", 5));
    std::size_t sink = 0;
    const std::vector<std::optional<std::string>> keys = {std::nullopt, "liberation-sans", "lexend", "atkinson",
                                                          "opendyslexic"};
    const auto export_once = [&](const std::optional<std::string>& key) {
        sink += exporting::export_markdown_to_html(text, "Report", true, key).size();
    };
    // One floor run first, so that no first export pays for the process's warming up.
    sink += cmark_html(text);
    // The first export of each family builds its font-face text.
    std::vector<Timing> first;
    for (const auto& key : keys)
        first.push_back(best_timing(1, false, [&] { export_once(key); }));
    // The later ones, each right after a run of the floor, so that both see the machine alike.
    Timing floor{1e300, 1e300};
    std::vector<Timing> later(keys.size(), Timing{1e300, 1e300});
    for (int run = 0; run < runs; ++run) {
        for (std::size_t key_idx = 0; key_idx < keys.size(); ++key_idx) {
            const Timing floor_run = best_timing(1, false, [&] { sink += cmark_html(text); });
            const Timing ours_run = best_timing(1, false, [&] { export_once(keys[key_idx]); });
            floor = {std::min(floor.wall, floor_run.wall), std::min(floor.cpu, floor_run.cpu)};
            later[key_idx] = {std::min(later[key_idx].wall, ours_run.wall), std::min(later[key_idx].cpu, ours_run.cpu)};
        }
    }
    std::printf("export_to_html of %.1f MB in process (best of %d; wall ms, cpu ms)\n", text.size() / 1e6, runs);
    std::printf("  %-16s %10.1f %8.1f\n", "cmark-gfm floor", floor.wall * 1e3, floor.cpu * 1e3);
    std::printf("  %-16s %10s %10s %8s %14s\n", "font key", "first ms", "later ms", "cpu ms", "later / floor");
    for (std::size_t key_idx = 0; key_idx < keys.size(); ++key_idx) {
        const double ratio = later[key_idx].cpu / floor.cpu;
        std::printf("  %-16s %10.1f %10.1f %8.1f %13.2fx%s\n", keys[key_idx].value_or("(none)").c_str(),
                    first[key_idx].wall * 1e3, later[key_idx].wall * 1e3, later[key_idx].cpu * 1e3, ratio,
                    ratio <= 1.3 ? "" : "  (goal 1.3x)");
    }
    // The same text with no attribute block on its headings, beside the floor on that text: what
    // the headings' attribute pass costs.
    std::string plain = text;
    for (std::size_t at = plain.find(" {#"); at != std::string::npos; at = plain.find(" {#", at))
        plain.erase(at, plain.find('}', at) + 1 - at);
    Timing plain_floor{1e300, 1e300};
    Timing plain_ours{1e300, 1e300};
    for (int run = 0; run < runs; ++run) {
        const Timing floor_run = best_timing(1, false, [&] { sink += cmark_html(plain); });
        const Timing ours_run = best_timing(1, false, [&] {
            sink += exporting::export_markdown_to_html(plain, "Report", true, std::nullopt).size();
        });
        plain_floor = {std::min(plain_floor.wall, floor_run.wall), std::min(plain_floor.cpu, floor_run.cpu)};
        plain_ours = {std::min(plain_ours.wall, ours_run.wall), std::min(plain_ours.cpu, ours_run.cpu)};
    }
    std::printf("  without attribute blocks: floor %.1f ms, export %.1f ms (cpu), %.2fx\n", plain_floor.cpu * 1e3,
                plain_ours.cpu * 1e3, plain_ours.cpu / plain_floor.cpu);
    if (sink == 0)
        std::printf("nothing rendered\n");
}

std::string shell_quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

void bench_processes(const std::string& text)
{
    const fs::path folder = bench_cache_folder("export");
    fs::create_directories(folder);
    const fs::path markdown = folder / "document.md";
    const fs::path arguments = folder / "arguments.json";
    std::ofstream(markdown, std::ios::binary) << text;
    std::ofstream(arguments, std::ios::binary)
        << nlohmann::json{{"content", text}, {"title", "Report"}, {"includeMetadata", true}, {"fontFamily", "lexend"}}.dump();
    const char* other = std::getenv("OSTREL_BENCH_PROGRAM");
    const std::string program = other && *other ? other : OSTREL_PROGRAM;
    const fs::path home = folder / "home";
    const std::string ours = "OSTREL_DATA_DIR=" + shell_quoted(home / "data") + " OSTREL_CONFIG_DIR=" +
                             shell_quoted(home / "config") + " OSTREL_LOG=error exec " + shell_quoted(program) +
                             " invoke export_to_html - < " + shell_quoted(arguments);
    // The first run makes the data folder; the measured ones find it.
    if (!run_peer({"sh", "-c", ours}, false, 0)) {
        std::printf("ostrel invoke export_to_html failed\n");
        return;
    }
    const Timing ours_time = best_timing(3, true, [&] { run_peer({"sh", "-c", ours}, false, 0); });
    std::printf("as processes (best of 3; wall ms, cpu ms)\n");
    std::printf("  %-34s %10.1f %8.1f\n", "ostrel invoke export_to_html", ours_time.wall * 1e3, ours_time.cpu * 1e3);
    if (!peer_available("pandoc")) {
        std::printf("  pandoc not installed (scripts/setup bench)\n");
        return;
    }
    const std::vector<std::string> pandoc = {"pandoc", "-f", "gfm", "-t", "html", "--standalone",
                                             "--metadata", "title=Report", markdown.string()};
    const Timing pandoc_time = best_timing(3, true, [&] { run_peer(pandoc, false, 0); });
    std::printf("  %-34s %10.1f %8.1f\n", "pandoc -f gfm -t html --standalone", pandoc_time.wall * 1e3,
                pandoc_time.cpu * 1e3);
    std::printf("  pandoc / ours: %.2fx wall\n", pandoc_time.wall / ours_time.wall);
}

} // namespace
} // namespace ostrel::bench

int main(int argc, char** argv)
{
    using namespace ostrel::bench;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // scripts/run-benchmarks passes Google Benchmark's options, which mean nothing here.
    const std::string mode = argc > 1 && std::string(argv[1]).rfind("--", 0) != 0 ? argv[1] : "all";
    const std::string text = document();
    if (mode == "all" || mode == "inprocess")
        bench_in_process(text);
    if (mode == "all" || mode == "processes")
        bench_processes(text);
    return 0;
}

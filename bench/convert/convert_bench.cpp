// The HTML converter beside pandoc, and the converted-copy pairs of a large folder.
//
// HTML: pages of 5, 20 and 50 MB (generated once into the cache folder by html_page_generator)
// converted in-process by convert_html, and by `pandoc -f html -t gfm --wrap=none` on the same
// files. Printed per size: the best wall time of each (OSTREL_BENCH_CONVERT_RUNS, 2 by default),
// pandoc's time over ours (the goal: at least 1), and the peak resident memory of a process that
// converts the page once, for us (this program re-run as `bench_convert peak FILE`) and for pandoc,
// with ours as a multiple of the file size (the goal at 50 MB: below 12).
//
// Pairs: `list_source_pairs` over a folder of 2,000 Markdown files of 1 MB each, every one a
// converted copy (half of their sources present), beside a plain loop that opens each Markdown
// file and reads its first 1,024 bytes; best of 5 with the folder in the page cache.
//
// `bench_convert html` or `bench_convert pairs` runs one half; `bench_convert ours FILE [RUNS]`
// converts one file RUNS times, for perf.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "convert/converted_copies/converted_copies.hpp"
#include "convert/html/html_converter.hpp"
#include "convert/html_page_generator.hpp"
#include "search/peer_process.hpp"

namespace ostrel::bench {
namespace {

namespace fs = std::filesystem;

struct ProcessRun {
    double seconds = 0;
    double peak_mb = 0;
    bool ok = false;
};

// Runs `argv` with its output to /dev/null and waits; the wall time and the peak resident memory
// of that process alone.
ProcessRun run_measured(const std::vector<std::string>& argv)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int null_fd = ::open("/dev/null", O_WRONLY);
        ::dup2(null_fd, STDOUT_FILENO);
        std::vector<char*> args;
        for (const auto& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    while (::wait4(child, &status, 0, &usage) < 0) {
    }
    ProcessRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

fs::path page_file(std::size_t megabytes)
{
    const fs::path folder = bench_cache_folder("convert");
    fs::create_directories(folder);
    const fs::path file = folder / ("page-" + std::to_string(megabytes) + "mb.html");
    if (!fs::exists(file)) {
        const std::string html = generate_html_page(megabytes * 1'000'000);
        std::ofstream(file.string() + ".tmp", std::ios::binary) << html;
        fs::rename(file.string() + ".tmp", file);
    }
    return file;
}

std::size_t convert_once(const fs::path& file)
{
    auto result = convert::convert_html({file, "page", file.string(), nullptr});
    if (!result) {
        std::fprintf(stderr, "conversion failed: %s\n", result.error().message().c_str());
        std::exit(1);
    }
    return result->markdown.size();
}

void bench_html(const std::string& self)
{
    const int runs = static_cast<int>(env_size("OSTREL_BENCH_CONVERT_RUNS", 2));
    const bool pandoc = peer_available("pandoc");
    if (!pandoc)
        std::printf("pandoc is not installed (scripts/setup bench): only our side is measured\n");
    std::printf("%-6s %10s %10s %8s %12s %8s %12s\n", "size", "ours s", "pandoc s", "ratio", "ours MB", "x size",
                "pandoc MB");
    for (std::size_t megabytes : {5u, 20u, 50u}) {
        const fs::path file = page_file(megabytes);
        const double file_mb = static_cast<double>(fs::file_size(file)) / 1'048'576.0;
        std::size_t markdown_bytes = 0;
        const double ours = best_seconds(runs, [&] { markdown_bytes = convert_once(file); });
        const ProcessRun peak = run_measured({self, "peak", file.string()});
        double theirs = 0;
        double their_peak = 0;
        // pandoc needs more than 11 GB for the 50 MB page (measured on this machine's first run,
        // stopped after almost five minutes), so by default it is run on the smaller pages only.
        const bool with_pandoc = pandoc && megabytes <= env_size("OSTREL_BENCH_CONVERT_PANDOC_MAX_MB", 20);
        if (with_pandoc) {
            theirs = 1e300;
            for (int run = 0; run < runs; ++run) {
                const ProcessRun measured =
                    run_measured({"pandoc", "-f", "html", "-t", "gfm", "--wrap=none", file.string(), "-o", "/dev/null"});
                if (!measured.ok) {
                    std::fprintf(stderr, "pandoc failed on %s\n", file.c_str());
                    theirs = 0;
                    break;
                }
                theirs = std::min(theirs, measured.seconds);
                their_peak = std::max(their_peak, measured.peak_mb);
            }
        }
        std::printf("%3zu MB %10.3f %10.3f %8.2f %12.1f %8.2f %12.1f   (%zu bytes of Markdown)\n", megabytes, ours,
                    with_pandoc ? theirs : 0.0, with_pandoc && theirs > 0 ? theirs / ours : 0.0, peak.peak_mb, peak.peak_mb / file_mb,
                    their_peak, markdown_bytes);
    }
}

fs::path pairs_folder()
{
    const std::size_t files = env_size("OSTREL_BENCH_CONVERT_PAIR_FILES", 2000);
    const fs::path folder = bench_cache_folder("convert") / ("pairs-" + std::to_string(files));
    if (fs::exists(folder / ".complete"))
        return folder;
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string body(1'000'000, 'x');
    for (std::size_t index = 0; index < files; ++index) {
        const std::string name = "doc-" + std::to_string(index);
        std::ofstream(folder / (name + ".md"), std::ios::binary)
            << "---\nid: doc_0123456789ab\ncreated: 2024-05-01T10:00:00Z\nmodified: 2024-05-01T10:00:00Z\nsource_file: "
            << name << ".docx\n---\n\n" << body;
        if (index % 2 == 0)
            std::ofstream(folder / (name + ".docx")) << "x";
    }
    std::ofstream(folder / ".complete") << "";
    return folder;
}

void bench_pairs()
{
    const fs::path folder = pairs_folder();
    std::size_t pairs = 0;
    const double ours = best_seconds(5, [&] { pairs = convert::list_source_pairs(folder).value().size(); });
    std::size_t heads = 0;
    const double plain = best_seconds(5, [&] {
        heads = 0;
        char buffer[1024];
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() != ".md")
                continue;
            const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            heads += ::read(fd, buffer, sizeof buffer) > 0;
            ::close(fd);
        }
    });
    std::printf("list_source_pairs: %.4f s for %zu pairs; first 1,024 bytes of %zu files: %.4f s; ratio %.2f\n", ours,
                pairs, heads, plain, ours / plain);
}

} // namespace
} // namespace ostrel::bench

int main(int argc, char** argv)
{
    using namespace ostrel::bench;
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each size's line as soon as it is measured
    // scripts/run-benchmarks passes Google Benchmark's options, which mean nothing here.
    const std::string mode = argc > 1 && std::string(argv[1]).rfind("--", 0) != 0 ? argv[1] : "all";
    if (mode == "peak" && argc > 2) {
        convert_once(argv[2]);
        return 0;
    }
    if (mode == "ours" && argc > 2) {
        const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
        for (int run = 0; run < runs; ++run)
            std::printf("%.3f s\n", best_seconds(1, [&] { convert_once(argv[2]); }));
        return 0;
    }
    if (mode == "all" || mode == "html")
        bench_html(argv[0]);
    if (mode == "all" || mode == "pairs")
        bench_pairs();
    return 0;
}

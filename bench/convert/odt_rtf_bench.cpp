// The ODT and RTF converters beside pandoc, on files generated once into the cache folder:
//
//   odt-paragraphs   an ODT of 20,000 paragraphs with headings, lists, tables and footnotes
//   odt-content      an ODT whose content.xml is just under 64 MiB
//   odt-pictures     a 50 MB ODT, almost all of it 100 pictures
//   rtf-text         a 50 MB RTF of formatted text with tables
//   rtf-pictures     a 50 MB RTF, mostly picture data in hexadecimal
//
// Each is converted in-process through the converter dispatch (best of OSTREL_BENCH_CONVERT_RUNS,
// 2 by default) and by `pandoc -f odt|rtf -t gfm --wrap=none` (its wall time, at most
// OSTREL_BENCH_PANDOC_TIMEOUT seconds, 600 by default, and a heap of at most
// OSTREL_BENCH_PANDOC_HEAP_GB, 10 by default). Printed per file: both times, pandoc's
// over ours (the goal: at least 1), and the peak resident memory of a process that converts the
// file once, ours (this program re-run as `bench_convert_odt_rtf peak FILE`) against its goal
// (below 300 MB for an ODT, below 4 times the file size for an RTF) and pandoc's.
//
// `bench_convert_odt_rtf NAME` runs one file; `bench_convert_odt_rtf ours FILE [RUNS]` converts
// one file RUNS times, for perf.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "convert/dispatch/dispatch.hpp"
#include "convert/office_document_generator.hpp"
#include "search/peer_process.hpp"

namespace ostrel::bench {
namespace {

namespace fs = std::filesystem;

struct MeasuredRun {
    double seconds = 0;
    double peak_mb = 0;
    bool ok = false;
};

// Runs `argv` with its output to /dev/null and waits: the wall time and the peak resident memory
// of that process (and of the processes it waited for).
MeasuredRun run_measured(const std::vector<std::string>& argv)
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
    MeasuredRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

struct BenchFile {
    const char* name;
    const char* extension;
    std::function<void(const fs::path&)> write;
};

void write_text(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

const std::vector<BenchFile>& bench_files()
{
    static const std::vector<BenchFile> files = {
        {"odt-paragraphs", "odt", [](const fs::path& path) { write_odt_package(path, generate_odt_content(20'000)); }},
        {"odt-content", "odt",
         [](const fs::path& path) { write_odt_package(path, generate_odt_content(0, 67'108'864 - 4096)); }},
        {"odt-pictures", "odt",
         [](const fs::path& path) { write_odt_package(path, generate_odt_picture_content(100), 100, 500'000); }},
        {"rtf-text", "rtf", [](const fs::path& path) { write_text(path, generate_rtf_document(50'000'000)); }},
        {"rtf-pictures", "rtf", [](const fs::path& path) { write_text(path, generate_rtf_document(50'000'000, 0.9)); }},
    };
    return files;
}

fs::path bench_file(const BenchFile& file)
{
    const fs::path folder = bench_cache_folder("convert");
    fs::create_directories(folder);
    const fs::path path = folder / (std::string(file.name) + "." + file.extension);
    if (!fs::exists(path)) {
        const fs::path partial = folder / (std::string(file.name) + ".part." + file.extension);
        file.write(partial);
        fs::rename(partial, path);
    }
    return path;
}

std::size_t convert_once(const fs::path& file)
{
    auto result = convert::convert_file_to_markdown(file, convert::new_cancel_flag());
    if (!result) {
        std::fprintf(stderr, "conversion failed: %s\n", result.error().message().c_str());
        std::exit(1);
    }
    return result->markdown.size();
}

void bench_one(const std::string& self, const BenchFile& file)
{
    const int runs = static_cast<int>(env_size("OSTREL_BENCH_CONVERT_RUNS", 2));
    const std::string timeout = std::to_string(env_size("OSTREL_BENCH_PANDOC_TIMEOUT", 600));
    // pandoc's heap is capped: on the 50 MB RTF it grows past 8 GB, enough to starve a shared machine.
    const std::string heap_gb = std::to_string(env_size("OSTREL_BENCH_PANDOC_HEAP_GB", 10));
    const fs::path path = bench_file(file);
    const double file_mb = static_cast<double>(fs::file_size(path)) / 1'048'576.0;
    std::size_t markdown_bytes = 0;
    const double ours = best_seconds(runs, [&] { markdown_bytes = convert_once(path); });
    const MeasuredRun peak = run_measured({self, "peak", path.string()});
    const bool is_odt = std::string(file.extension) == "odt";
    const double goal_mb = is_odt ? 300.0 : 4 * file_mb;

    MeasuredRun theirs;
    if (peer_available("pandoc"))
        theirs = run_measured({"timeout", timeout, "pandoc", "+RTS", "-M" + heap_gb + "g", "-RTS", "-f", file.extension, "-t",
                               "gfm", "--wrap=none", path.string(), "-o", "/dev/null"});
    std::printf("%-14s %7.1f MB %9.3f %9s %7s %10.1f %8.0f %5s %10.1f   (%zu bytes of Markdown)\n", file.name, file_mb,
                ours, theirs.ok ? std::to_string(theirs.seconds).substr(0, 7).c_str() : "-",
                theirs.ok ? std::to_string(theirs.seconds / ours).substr(0, 6).c_str() : "-", peak.peak_mb, goal_mb,
                peak.peak_mb < goal_mb ? "yes" : "NO", theirs.peak_mb, markdown_bytes);
    if (!theirs.ok && peer_available("pandoc"))
        std::printf("%-14s pandoc failed, ran past %s s or outgrew its heap (after %.1f s, %.1f MB)\n", "", timeout.c_str(), theirs.seconds,
                    theirs.peak_mb);
}

} // namespace
} // namespace ostrel::bench

int main(int argc, char** argv)
{
    using namespace ostrel::bench;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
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
    if (!peer_available("pandoc"))
        std::printf("pandoc is not installed (scripts/setup bench): only our side is measured\n");
    std::printf("%-14s %10s %9s %9s %7s %10s %8s %5s %10s\n", "file", "size", "ours s", "pandoc s", "ratio", "ours MB",
                "goal MB", "met", "pandoc MB");
    for (const auto& file : bench_files())
        if (mode == "all" || mode == file.name)
            bench_one(argv[0], file);
    return 0;
}

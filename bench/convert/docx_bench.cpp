// The DOCX converter beside pandoc.
//
// Three packages, written once into the cache folder by docx_package_generator: 20,000 numbered
// paragraphs with formatted runs; a document part just under 64 MiB (headings, runs, links and
// tables); a 50 MB package of 500 distinct pictures. Each is converted in-process by convert_docx
// and by `pandoc -f docx -t gfm --wrap=none` on the same file. Printed per package: the best wall
// time of each (OSTREL_BENCH_CONVERT_RUNS, 2 by default), pandoc's time over ours (the goal: at
// least 1), and the peak resident memory of a process that converts the package once, for us (this
// program re-run as `bench_convert_docx peak FILE`; the goal: below 300 MB) and for pandoc.
//
// OSTREL_BENCH_CONVERT_PANDOC=0 leaves pandoc out; on the 64 MiB part it runs only with
// OSTREL_BENCH_CONVERT_PANDOC_LARGE=1 (it takes far longer than a benchmark run should). `bench_convert_docx ours FILE [RUNS]` converts
// one file RUNS times, for perf.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "convert/docx/docx_converter.hpp"
#include "convert/docx_package_generator.hpp"
#include "search/peer_process.hpp"

namespace ostrel::bench {
namespace {

namespace fs = std::filesystem;

struct ProcessRun {
    double seconds = 0;
    double peak_mb = 0;
    bool ok = false;
};

ProcessRun run_measured(const std::vector<std::string>& argv)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int null_fd = ::open("/dev/null", O_WRONLY);
        ::dup2(null_fd, STDOUT_FILENO);
        ::dup2(null_fd, STDERR_FILENO);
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

struct Package {
    const char* label;
    const char* file_name;
    std::function<void(const fs::path&)> write;
    bool pandoc_by_default = true;
};

fs::path package_file(const Package& package)
{
    const fs::path folder = bench_cache_folder("convert");
    fs::create_directories(folder);
    const fs::path file = folder / package.file_name;
    if (!fs::exists(file))
        package.write(file);
    return file;
}

std::size_t convert_once(const fs::path& file)
{
    auto result = convert::convert_docx({file, "bench", file.string(), convert::new_cancel_flag()});
    if (!result) {
        std::fprintf(stderr, "conversion failed: %s\n", result.error().message().c_str());
        std::exit(1);
    }
    return result->markdown.size();
}

void bench_docx(const std::string& self)
{
    const int runs = static_cast<int>(env_size("OSTREL_BENCH_CONVERT_RUNS", 2));
    // OSTREL_BENCH_CONVERT_PANDOC=0 measures our side only: pandoc takes minutes and gigabytes on
    // the 64 MiB document part.
    const bool pandoc = peer_available("pandoc") && env_size("OSTREL_BENCH_CONVERT_PANDOC", 1) != 0;
    if (!peer_available("pandoc"))
        std::printf("pandoc is not installed (scripts/setup bench): only our side is measured\n");
    const Package packages[] = {
        {"20,000 numbered paragraphs", "docx-numbered-20000.docx", [](const fs::path& path) { write_numbered_docx(path, 20'000); }},
        // pandoc had not finished this one after 15 minutes at 4.8 GB resident on this machine (ours:
        // under 4 s, 135 MB), so it runs here only with OSTREL_BENCH_CONVERT_PANDOC_LARGE=1.
        {"document part under 64 MiB", "docx-large-64mib.docx",
         [](const fs::path& path) { write_large_docx(path, 67'108'864 - 1'024); },
         env_size("OSTREL_BENCH_CONVERT_PANDOC_LARGE", 0) != 0},
        {"50 MB of 500 pictures", "docx-pictures-500.docx",
         [](const fs::path& path) { write_pictures_docx(path, 500, 100'000); }},
    };
    std::printf("%-28s %8s %10s %10s %8s %10s %10s\n", "package", "file MB", "ours s", "pandoc s", "ratio", "ours MB",
                "pandoc MB");
    for (const Package& package : packages) {
        const fs::path file = package_file(package);
        const double file_mb = static_cast<double>(fs::file_size(file)) / 1'048'576.0;
        std::size_t markdown_bytes = 0;
        const double ours = best_seconds(runs, [&] { markdown_bytes = convert_once(file); });
        const ProcessRun peak = run_measured({self, "peak", file.string()});
        double theirs = 0;
        double their_peak = 0;
        if (pandoc && package.pandoc_by_default) {
            theirs = 1e300;
            for (int run = 0; run < runs; ++run) {
                const ProcessRun measured =
                    run_measured({"pandoc", "-f", "docx", "-t", "gfm", "--wrap=none", file.string(), "-o", "/dev/null"});
                if (!measured.ok) {
                    std::fprintf(stderr, "pandoc failed on %s\n", file.c_str());
                    theirs = 0;
                    break;
                }
                theirs = std::min(theirs, measured.seconds);
                their_peak = std::max(their_peak, measured.peak_mb);
            }
        }
        std::printf("%-28s %8.1f %10.3f %10.3f %8.2f %10.1f %10.1f   (%zu bytes of Markdown)\n", package.label, file_mb, ours,
                    theirs, theirs > 0 ? theirs / ours : 0.0, peak.peak_mb, their_peak, markdown_bytes);
    }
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
    bench_docx(argv[0]);
    return 0;
}

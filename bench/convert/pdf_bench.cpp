// The PDF converter beside poppler's own tools on PDFs written with Cairo (pdf_document_generator):
//
// - text: 300 pages, one dense page of 10,000 characters, and a 50 MB text-only file, each converted
//   in-process (the best wall time of OSTREL_BENCH_PDF_RUNS, 2 by default) beside `pdftotext` on the
//   same file, with pdftotext's time over ours (the goal: at least 1);
// - pictures: 64 scanned pages and a 50 MB file of large pictures beside
//   `pdftoppm -png -scale-to 1568` of the same pages (which renders every page, where the import
//   stops at its 64 pictures, 100 MB or 20 s);
// - peak resident memory of a process that converts the file once (this program re-run as
//   `bench_convert_pdf peak FILE`): the 50 MB text file's goal is below three times its Markdown plus
//   256 MB, the picture file's below 512 MB;
// - two conversions of the 300-page file started together: the second waits for the PDF lock;
// - whole processes, as an import runs them: the program's conversion child (`ostrel convert-child`,
//   its request on standard input) beside `pdftotext -layout` of the same file, turn about, on every
//   processor and pinned to one (`taskset`), on PDFs written the way groff, pdfTeX and LibreOffice
//   write theirs (pdf_producer_writer), of 30, 300 and 2,000 pages (OSTREL_BENCH_PDF_PAGES, a
//   list such as "30,300"), each child started with the variables an import starts it with
//   (conversion_child_start_variables); the median of the pairs' ratios (the goal: at most 1).
//   `bench_convert_pdf processes` runs this part alone; OSTREL_BENCH_PDF_BASELINE names another
//   build of the program to measure in the same turns, for a before and after.
//
// `bench_convert_pdf ours FILE [RUNS]` converts one file RUNS times, for perf;
// `bench_convert_pdf markdown FILE` prints its Markdown, pictures and warnings.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "convert/child/child_conversion.hpp"
#include "convert/dispatch/dispatch.hpp"
#include "convert/pdf_document_generator.hpp"
#include "convert/pdf_producer_writer.hpp"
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
// of that process alone. A child forked from this process counts this process's memory as its
// own until it runs the program, so the program is started by a fresh copy of this benchmark
// (`bench_convert_pdf measure ARGV...`), which is small, and which reports what it measured.
ProcessRun run_measured(const std::string& self, const std::vector<std::string>& argv)
{
    std::vector<std::string> helper{self, "measure"};
    helper.insert(helper.end(), argv.begin(), argv.end());
    const auto output = run_peer(helper, true, 0);
    ProcessRun run;
    if (!output || std::sscanf(output->c_str(), "%lf %lf", &run.seconds, &run.peak_mb) != 2)
        return run;
    run.ok = true;
    return run;
}

// The `measure` mode: runs `argv` and prints its wall time in seconds and its peak resident
// memory in MB; fails when the program does.
int measure(std::vector<std::string> argv)
{
    // `--stdin FILE` first: the program reads that file as its standard input; then any number of
    // `--set NAME=VALUE`: the program's environment has those variables too.
    std::string input = "/dev/null";
    if (argv.size() > 2 && argv[0] == "--stdin") {
        input = argv[1];
        argv.erase(argv.begin(), argv.begin() + 2);
    }
    std::vector<std::string> variables;
    while (argv.size() > 2 && argv[0] == "--set") {
        variables.push_back(argv[1]);
        argv.erase(argv.begin(), argv.begin() + 2);
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int input_fd = ::open(input.c_str(), O_RDONLY);
        ::dup2(input_fd, STDIN_FILENO);
        const int null_fd = ::open("/dev/null", O_WRONLY);
        ::dup2(null_fd, STDOUT_FILENO);
        ::dup2(null_fd, STDERR_FILENO);
        for (std::string& variable : variables)
            ::putenv(variable.data());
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
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.6f %.3f\n", seconds, static_cast<double>(usage.ru_maxrss) / 1024.0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

fs::path cached(const std::string& name, const std::function<void(const fs::path&)>& write)
{
    const fs::path folder = bench_cache_folder("convert-pdf");
    fs::create_directories(folder);
    const fs::path file = folder / name;
    if (!fs::exists(file)) {
        const fs::path part = file.string() + ".part";
        write(part);
        fs::rename(part, file);
    }
    return file;
}

struct Converted {
    std::size_t markdown_bytes = 0;
    std::size_t pictures = 0;
};

Converted convert_once(const fs::path& file)
{
    auto result = convert::convert_file_to_markdown(file, convert::new_cancel_flag());
    if (!result) {
        std::fprintf(stderr, "conversion of %s failed: %s\n", file.c_str(), result.error().message().c_str());
        std::exit(1);
    }
    return Converted{result->markdown.size(), result->images.size()};
}

double megabytes(const fs::path& file) { return static_cast<double>(fs::file_size(file)) / 1'048'576.0; }

struct Peer {
    double seconds = 0;
    double peak_mb = 0;
};

Peer best_peer(const std::string& self, int runs, const std::vector<std::string>& argv)
{
    Peer best{1e300, 0};
    for (int run = 0; run < runs; ++run) {
        const ProcessRun measured = run_measured(self, argv);
        if (!measured.ok)
            return Peer{};
        best.seconds = std::min(best.seconds, measured.seconds);
        best.peak_mb = std::max(best.peak_mb, measured.peak_mb);
    }
    return best;
}

void compare(const std::string& self, const std::string& name, const fs::path& file, int runs,
             const std::vector<std::string>& peer, double memory_goal_mb)
{
    Converted converted;
    const double ours = best_seconds(runs, [&] { converted = convert_once(file); });
    const ProcessRun peak = run_measured(self, {self, "peak", file.string()});
    const Peer theirs = peer_available(peer.front()) ? best_peer(self, runs, peer) : Peer{};
    std::printf("%-16s %7.1f MB %9.3f s %9.3f s %7.2f %9.1f MB %9.1f MB", name.c_str(), megabytes(file), ours,
                theirs.seconds, theirs.seconds > 0 ? theirs.seconds / ours : 0.0, peak.peak_mb, theirs.peak_mb);
    std::printf("   %zu B of Markdown, %zu pictures", converted.markdown_bytes, converted.pictures);
    if (memory_goal_mb > 0)
        std::printf(", memory goal %.0f MB: %s", memory_goal_mb, peak.peak_mb < memory_goal_mb ? "met" : "MISSED");
    std::printf("\n");
}

std::string program()
{
    const char* other = std::getenv("OSTREL_BENCH_PROGRAM");
    return other && *other ? other : OSTREL_BENCH_PROGRAM;
}

// The first processor this process may run on, for `taskset -c`.
std::string first_allowed_cpu()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set))
                return std::to_string(cpu);
    return "0";
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

struct Pairs {
    double ours = 0;           // median seconds
    double theirs = 0;         // median seconds
    double ratio = 0;          // median of ours / theirs, pair by pair
    double baseline_ratio = 0; // the same for the baseline program, when there is one
    bool ok = true;
};

// Runs `ours`, `baseline` (unless empty) and `theirs` in turn `runs` times (after one of each not
// counted).
Pairs in_turns(const std::string& self, int runs, const std::vector<std::string>& ours,
               const std::vector<std::string>& baseline, const std::vector<std::string>& theirs)
{
    std::vector<double> our_times;
    std::vector<double> their_times;
    std::vector<double> ratios;
    std::vector<double> baseline_ratios;
    Pairs pairs;
    for (int run = -1; run < runs; ++run) {
        const ProcessRun a = run_measured(self, ours);
        const ProcessRun base = baseline.empty() ? ProcessRun{1, 0, true} : run_measured(self, baseline);
        const ProcessRun b = run_measured(self, theirs);
        if (!a.ok || !base.ok || !b.ok) {
            pairs.ok = false;
            return pairs;
        }
        if (run < 0)
            continue;
        our_times.push_back(a.seconds);
        their_times.push_back(b.seconds);
        ratios.push_back(a.seconds / b.seconds);
        baseline_ratios.push_back(base.seconds / b.seconds);
    }
    pairs.ours = median(our_times);
    pairs.theirs = median(their_times);
    pairs.ratio = median(ratios);
    pairs.baseline_ratio = baseline.empty() ? 0 : median(baseline_ratios);
    return pairs;
}

// Another build of the program measured in the same turns (OSTREL_BENCH_PDF_BASELINE), or none.
std::string baseline_program()
{
    const char* other = std::getenv("OSTREL_BENCH_PDF_BASELINE");
    return other && *other ? other : "";
}

std::vector<std::size_t> page_counts()
{
    const char* listed = std::getenv("OSTREL_BENCH_PDF_PAGES");
    std::vector<std::size_t> counts;
    std::string text = listed && *listed ? listed : "30,300,2000";
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        counts.push_back(std::stoul(text.substr(at, comma - at)));
        at = comma + 1;
    }
    return counts;
}

void bench_whole_processes(const std::string& self)
{
    const int runs = static_cast<int>(env_size("OSTREL_BENCH_PDF_RUNS", 3));
    if (!peer_available("pdftotext") || !peer_available("taskset")) {
        std::printf("pdftotext or taskset is missing (scripts/setup bench): no whole-process comparison\n");
        return;
    }
    const std::string cpu = first_allowed_cpu();
    std::printf("\nwhole processes: %s convert-child beside pdftotext -layout, median of %d pairs; pinned: taskset -c %s\n",
                program().c_str(), runs, cpu.c_str());
    const std::string baseline = baseline_program();
    const std::vector<std::string> start_variables = convert::conversion_child_start_variables();
    if (!baseline.empty())
        std::printf("baseline (its ratio in the last columns): %s\n", baseline.c_str());
    std::printf("%-12s %6s %8s %10s %10s %7s %10s %10s %7s%s\n", "producer", "pages", "size", "ours", "pdftotext",
                "ratio", "ours 1cpu", "peer 1cpu", "ratio", baseline.empty() ? "" : "   base  base 1cpu");
    for (const PdfProducer producer : {PdfProducer::Groff, PdfProducer::PdfTeX, PdfProducer::LibreOffice}) {
        for (const std::size_t pages : page_counts()) {
            const std::string name = std::string(producer_name(producer)) + "-" + std::to_string(pages) + "-pages";
            const fs::path file =
                cached(name + ".pdf", [&](const fs::path& p) { write_producer_pdf(p, producer, pages); });
            const fs::path request = cached(name + ".request", [&](const fs::path& p) {
                std::ofstream out(p, std::ios::binary);
                out << "markdown" << '\0' << file.string();
            });
            // A child as an import starts it: its request on standard input, the variables it is
            // started with in its environment.
            const auto child = [&](const std::string& binary, bool pinned) {
                std::vector<std::string> argv{"--stdin", request.string()};
                for (const std::string& variable : start_variables)
                    argv.insert(argv.end(), {"--set", variable});
                if (pinned)
                    argv.insert(argv.end(), {"taskset", "-c", cpu});
                argv.insert(argv.end(), {binary, "convert-child"});
                return argv;
            };
            const std::vector<std::string> ours = child(program(), false);
            const std::vector<std::string> theirs{"pdftotext", "-layout", file.string(), "/dev/null"};
            const std::vector<std::string> ours_pinned = child(program(), true);
            std::vector<std::string> theirs_pinned{"taskset", "-c", cpu};
            theirs_pinned.insert(theirs_pinned.end(), theirs.begin(), theirs.end());
            std::vector<std::string> base;
            std::vector<std::string> base_pinned;
            if (!baseline.empty()) {
                base = child(baseline, false);
                base_pinned = child(baseline, true);
            }
            const Pairs all = in_turns(self, runs, ours, base, theirs);
            const Pairs one = in_turns(self, runs, ours_pinned, base_pinned, theirs_pinned);
            if (!all.ok || !one.ok) {
                std::printf("%-12s %6zu: a run failed\n", producer_name(producer), pages);
                continue;
            }
            std::printf("%-12s %6zu %5.1f MB %8.3f s %8.3f s %7.2f %8.3f s %8.3f s %7.2f", producer_name(producer),
                        pages, megabytes(file), all.ours, all.theirs, all.ratio, one.ours, one.theirs, one.ratio);
            if (!baseline.empty())
                std::printf(" %7.2f %10.2f", all.baseline_ratio, one.baseline_ratio);
            std::printf("\n");
        }
    }
}

void bench_pdf(const std::string& self)
{
    const int runs = static_cast<int>(env_size("OSTREL_BENCH_PDF_RUNS", 2));
    if (!peer_available("pdftotext") || !peer_available("pdftoppm"))
        std::printf("poppler-utils is not installed (scripts/setup bench): only our side is measured\n");
    const fs::path text300 = cached("text-300-pages.pdf", [](const fs::path& p) { write_text_pdf(p, 300); });
    const fs::path dense = cached("dense-10000-chars.pdf", [](const fs::path& p) { write_dense_pdf(p, 10'000); });
    const fs::path scanned = cached("scanned-64-pages.pdf", [](const fs::path& p) { write_scanned_pdf(p, 64); });
    const fs::path text50 = cached("text-50mb.pdf", [](const fs::path& p) { write_text_pdf_of_size(p, 50'000'000); });
    const fs::path pictures50 =
        cached("pictures-50mb.pdf", [](const fs::path& p) { write_picture_pdf_of_size(p, 50'000'000); });
    const std::string null_out = "/dev/null";
    const std::string ppm_out = (bench_cache_folder("convert-pdf") / "pdftoppm-page").string();

    std::printf("%-16s %10s %11s %11s %7s %12s %12s\n", "file", "size", "ours", "peer", "ratio", "ours peak",
                "peer peak");
    compare(self, "300 text pages", text300, runs, {"pdftotext", text300.string(), null_out}, 0);
    compare(self, "dense page", dense, runs, {"pdftotext", dense.string(), null_out}, 0);
    const Converted text50_converted = convert_once(text50);
    compare(self, "50 MB text", text50, runs, {"pdftotext", text50.string(), null_out},
            3.0 * static_cast<double>(text50_converted.markdown_bytes) / 1'048'576.0 + 256.0);
    compare(self, "64 scanned pages", scanned, runs, {"pdftoppm", "-png", "-scale-to", "1568", scanned.string(), ppm_out}, 0);
    compare(self, "50 MB pictures", pictures50, runs,
            {"pdftoppm", "-png", "-scale-to", "1568", pictures50.string(), ppm_out}, 512.0);
    for (const auto& entry : fs::directory_iterator(bench_cache_folder("convert-pdf")))
        if (entry.path().filename().string().rfind("pdftoppm-page", 0) == 0)
            fs::remove(entry.path());

    // Two conversions started together: one waits for the other's extraction.
    const double alone = best_seconds(1, [&] { convert_once(text300); });
    const auto start = std::chrono::steady_clock::now();
    auto finished_after = [&] {
        convert_once(text300);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    auto first = std::async(std::launch::async, finished_after);
    auto second = std::async(std::launch::async, finished_after);
    double a = first.get();
    double b = second.get();
    if (a > b)
        std::swap(a, b);
    std::printf("two 300-page conversions together: done after %.3f s and %.3f s (one alone: %.3f s)\n", a, b, alone);
    bench_whole_processes(self);
}

} // namespace
} // namespace ostrel::bench

int main(int argc, char** argv)
{
    using namespace ostrel::bench;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // scripts/run-benchmarks passes Google Benchmark's options, which mean nothing here.
    const std::string mode = argc > 1 && std::string(argv[1]).rfind("--", 0) != 0 ? argv[1] : "all";
    if (mode == "measure" && argc > 2)
        return measure(std::vector<std::string>(argv + 2, argv + argc));
    if (mode == "processes") {
        bench_whole_processes(argv[0]);
        return 0;
    }
    if (mode == "peak" && argc > 2) {
        convert_once(argv[2]);
        return 0;
    }
    if (mode == "markdown" && argc > 2) {
        // The Markdown and the pictures' names, to compare two builds' output byte for byte.
        auto result = ostrel::convert::convert_file_to_markdown(argv[2], ostrel::convert::new_cancel_flag());
        if (!result)
            return 1;
        std::fwrite(result->markdown.data(), 1, result->markdown.size(), stdout);
        for (const auto& image : result->images)
            std::printf("\n%s %zu", image.name.c_str(), image.bytes.size());
        for (const auto& warning : result->warnings)
            std::printf("\n%s", warning.c_str());
        return 0;
    }
    if (mode == "ours" && argc > 2) {
        const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
        for (int run = 0; run < runs; ++run)
            std::printf("%.3f s\n", best_seconds(1, [&] { convert_once(argv[2]); }));
        return 0;
    }
    bench_pdf(argv[0]);
    return 0;
}

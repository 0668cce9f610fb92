// The cost of converting in a child process: `convert_for_import` of a 50 KB DOCX (about 2,000
// paragraphs of formatted runs, headings, links and tables) with the conversion in a child of the
// program (ImportInChild: the child's start, its conversion, the answer read back) and in this
// process on the blocking pool (ImportInProcess, as before the child). Both include the front
// matter, Layer 0 and the free name beside the source. The goal: the child's time within 1.2 times
// the in-process time; the ratio is printed at the end.
//
// The child is the program built beside this benchmark (OSTREL_BINARY overrides it).

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include <benchmark/benchmark.h>

#include "convert/child/child_conversion.hpp"
#include "convert/docx_package_generator.hpp"
#include "convert/import/import_commands.hpp"
#include "database/database.hpp"
#include "filesystem/write_guard.hpp"
#include "platform/child_process.hpp"
#include "runtime/runtime.hpp"
#include "util/log.hpp"

namespace ostrel::bench {
namespace {

namespace fs = std::filesystem;

struct Installation {
    fs::path folder;
    fs::path source;
    std::shared_ptr<Database> db;
    std::unique_ptr<WriteGuard> guard;
    Runtime runtime{2, 2};
    convert::ConversionChild child;
};

Installation& installation()
{
    static Installation* made = [] {
        auto* made = new Installation();
        made->folder = fs::temp_directory_path() / ("ostrel-bench-import-child-" + std::to_string(::getpid()));
        fs::remove_all(made->folder);
        fs::create_directories(made->folder / "data");
        made->source = made->folder / "report.docx";
        write_large_docx(made->source, 330'000);
        auto opened = open_database(made->folder / "data" / "ostrel.db");
        if (!opened)
            std::abort();
        made->db = *opened;
        WriteGuardConfig config;
        config.app_data_dir = made->folder / "data";
        made->guard = load_write_guard(made->folder / "data" / "gesture-opens.json", std::move(config));
        const char* program = std::getenv("OSTREL_BINARY");
        made->child.program = program && *program ? program : OSTREL_BENCH_PROGRAM;
        made->child.environment = convert::conversion_child_environment(platform::current_environment());
        std::fprintf(stderr, "source: %s, %ju bytes\n", made->source.c_str(), static_cast<std::uintmax_t>(fs::file_size(made->source)));
        return made;
    }();
    return *made;
}

std::map<std::string, double>& seconds_per_import()
{
    static std::map<std::string, double> times;
    return times;
}

void import_once(benchmark::State& state, bool in_child)
{
    Installation& setup = installation();
    const convert::ImportServices services{setup.runtime, *setup.guard, *setup.db, setup.folder / "data",
                                           in_child ? &setup.child : nullptr};
    const convert::ConversionHooks hooks;
    for (auto _ : state) {
        auto preview = convert::convert_for_import(setup.source.string(), services, hooks);
        if (!preview) {
            state.SkipWithError(preview.error().message().c_str());
            return;
        }
        benchmark::DoNotOptimize(preview);
    }
}

void ImportInProcess(benchmark::State& state) { import_once(state, false); }
void ImportInChild(benchmark::State& state) { import_once(state, true); }

BENCHMARK(ImportInProcess)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(ImportInChild)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Keeps each benchmark's real time per iteration, for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.iterations > 0)
                seconds_per_import()[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
};

} // namespace
} // namespace ostrel::bench

int main(int argc, char** argv)
{
    setenv("OSTREL_LOG", "error", 0); // the import logs a warning for every call (no gesture opened the file)
    ostrel::log::init_from_environment();
    benchmark::Initialize(&argc, argv);
    ostrel::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& times = ostrel::bench::seconds_per_import();
    if (times.count("ImportInProcess/min_time:2.000/real_time") && times.count("ImportInChild/min_time:2.000/real_time"))
        std::printf("child / in process: %.2f (goal: at most 1.20)\n",
                    times.at("ImportInChild/min_time:2.000/real_time") / times.at("ImportInProcess/min_time:2.000/real_time"));
    benchmark::Shutdown();
    return 0;
}

// Peak memory of `ostrel invoke write_filled_output -` whose bytes come as a JSON array of numbers
// (20 million numbers, an 80 MB body on standard input), beside the floor: the same program
// answering get_distribution_channel. Counters: body_mib, peak_mib (the process's largest
// resident size), floor_mib, and over_body (peak less floor, divided by the body; the goal is at
// most 2).

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "shell/served_program.hpp"

namespace ostrel::bench {
namespace {

namespace fs = std::filesystem;

void BM_FilledOutputAsNumbers(benchmark::State& state)
{
    const fs::path home = fs::temp_directory_path() / ("ostrel-filled-output-bench-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home / "data");
    fs::create_directories(home / "ws");
    std::ofstream(home / "data" / "settings.yaml")
        << "workspaces:\n  roots:\n    - path: \"" << (home / "ws").string() << "\"\n      indexing: false\n";
    const fs::path body = home / "body.json";
    {
        std::ofstream out(body);
        out << "{\"directory\":\"" << (home / "ws").string() << "\",\"filename\":\"out.pdf\",\"contents\":[";
        constexpr int kNumbers = 20'000'000;
        for (int number_idx = 0; number_idx < kNumbers; ++number_idx)
            out << (number_idx ? ",200" : "200");
        out << "]}";
    }
    const fs::path empty = home / "empty.json";
    std::ofstream(empty) << "{}";
    double peak = 0;
    double floor = 0;
    for (auto _ : state) {
        peak = invoke_peak_mib(home, "write_filled_output", body);
        floor = invoke_peak_mib(home, "get_distribution_channel", empty);
        fs::remove(home / "ws" / "out.pdf");
    }
    if (peak == 0 || floor == 0)
        state.SkipWithError("the command was not answered");
    const double body_mib = static_cast<double>(fs::file_size(body)) / (1024.0 * 1024.0);
    state.counters["body_mib"] = body_mib;
    state.counters["peak_mib"] = peak;
    state.counters["floor_mib"] = floor;
    state.counters["over_body"] = (peak - floor) / body_mib;
    std::error_code ignored;
    fs::remove_all(home, ignored);
}

BENCHMARK(BM_FilledOutputAsNumbers)->Name("FilledOutput/JsonNumbers")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace ostrel::bench

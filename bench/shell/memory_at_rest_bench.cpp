// Memory of `ostrel serve` at rest after the page's first start, beside its floor.
//
// - MemoryAtRest/<n>: a new program on the generated workspace of n notes (OSTREL_BENCH_NOTES,
//   1000 unless set) runs the scripted first start of the page, then idles for 3 s with the
//   page's event stream open, as a page left open does. Counters: rss_mb and anon_mb at rest;
//   floor_rss_mb and floor_anon_mb, the same program just started, before any call; the goal of
//   30 MB at rest beside them (goal_mb), which holds at 10,000 notes too.
//
// OSTREL_BENCH_PROGRAM names another build of the program to serve in place of this tree's.

#include <chrono>
#include <thread>

#include <benchmark/benchmark.h>

#include "shell/page_start.hpp"

namespace ostrel::bench {
namespace {

void MemoryAtRest(benchmark::State& state)
{
    const auto notes = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        ServedOstrel program(page_start_settings(notes));
        if (!program.started()) {
            state.SkipWithError("the server did not start");
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        state.counters["floor_rss_mb"] = process_memory_mib(program.pid(), "VmRSS");
        state.counters["floor_anon_mb"] = process_memory_mib(program.pid(), "RssAnon");

        httplib::Client events("127.0.0.1", program.target().port);
        std::thread stream([&] {
            events.Get("/events?token=" + program.target().token, [](const char*, size_t) { return true; });
        });
        auto start = run_page_start(program, notes);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        state.counters["rss_mb"] = process_memory_mib(program.pid(), "VmRSS");
        state.counters["anon_mb"] = process_memory_mib(program.pid(), "RssAnon");
        state.counters["goal_mb"] = 30;
        events.stop();
        stream.join();
        if (!start.ok) {
            state.SkipWithError("the page's first start failed");
            return;
        }
        state.SetLabel(std::to_string(notes) + " notes");
    }
}

BENCHMARK(MemoryAtRest)->Arg(static_cast<int64_t>(bench_notes()))->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace ostrel::bench

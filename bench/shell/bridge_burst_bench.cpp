// Bursts of concurrent commands through the browser bridge, beside the floor.
//
// - Bridge/<n>: `ostrel serve` (the real program, started once) gets n POST /ipc/file_exists calls
//   at the same moment, each on a connection of its own, as n browser tabs' fetches would.
// - Floor/<n>: the same requests to a minimal server of the same HTTP library in this process,
//   answering a constant (served_program.hpp).
// Counters: answered (of n, per burst), p50_ms and p99_ms (latency of one call from its connect
// to its answer, over every burst of the run). Lost answers show as answered below n.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "shell/served_program.hpp"

namespace ostrel::bench {
namespace {

struct Burst {
    int answered = 0;
    std::vector<double> milliseconds;
};

ServedOstrel& served()
{
    static ServedOstrel program;
    return program;
}

FloorServer& floor_server()
{
    static FloorServer server;
    return server;
}

Burst send_burst(const Target& target, int calls, const std::string& body)
{
    Burst burst;
    std::mutex mutex;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(calls));
    for (int call = 0; call < calls; ++call)
        threads.emplace_back([&] {
            while (!go)
                std::this_thread::yield();
            const auto start = std::chrono::steady_clock::now();
            httplib::Client client("127.0.0.1", target.port);
            client.set_connection_timeout(60, 0);
            client.set_read_timeout(60, 0);
            auto answer = client.Post("/ipc/file_exists", {{"x-ostrel-token", target.token}}, body, "application/json");
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            std::lock_guard lock(mutex);
            burst.milliseconds.push_back(took.count());
            if (answer && answer->status == 200)
                ++burst.answered;
        });
    go = true;
    for (auto& thread : threads)
        thread.join();
    return burst;
}

void run_bursts(benchmark::State& state, const Target& target, const std::string& body)
{
    if (target.port <= 0) {
        state.SkipWithError("the server did not start");
        return;
    }
    const int calls = static_cast<int>(state.range(0));
    std::vector<double> all;
    int answered = 0;
    int bursts = 0;
    for (auto _ : state) {
        Burst burst = send_burst(target, calls, body);
        answered += burst.answered;
        all.insert(all.end(), burst.milliseconds.begin(), burst.milliseconds.end());
        ++bursts;
    }
    state.counters["answered"] = bursts ? static_cast<double>(answered) / bursts : 0;
    state.counters["p50_ms"] = percentile(all, 0.50);
    state.counters["p99_ms"] = percentile(all, 0.99);
}

void Bridge(benchmark::State& state)
{
    const std::string body = nlohmann::json{{"filePath", served().home().string()}}.dump();
    run_bursts(state, served().target(), body);
}

void Floor(benchmark::State& state)
{
    run_bursts(state, floor_server().target(), "{\"filePath\":\"/tmp\"}");
}

BENCHMARK(Bridge)->Arg(100)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Floor)->Arg(100)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace ostrel::bench

// Calls one after another on one kept-alive connection, as the page makes them, beside the floor.
//
// - KeptAlive_Bridge/<n>: n POST /ipc/file_exists calls to `ostrel serve` on one connection.
// - KeptAlive_Floor/<n>: the same calls to a minimal server of the same HTTP library, with the
//   option that sends small writes at once (TCP_NODELAY) set, as a floor must.
// - LargeAnswer_Bridge/<n>: list_indexed_documents after a workspace of n generated notes was
//   indexed (an answer of megabytes at 10k notes), asked as a browser asks (br and gzip accepted);
//   n is OSTREL_BENCH_NOTES, 1000 unless set.
// - LargeAnswer_Floor/<n>: an answer of the same bytes from the minimal server.
// Counters: p50_ms, p99_ms per call; answer_kb for the large answers.

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "shell/page_start.hpp"
#include "shell/served_program.hpp"

namespace ostrel::bench {
namespace {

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

void run_kept_alive(benchmark::State& state, int calls, const Target& target, const std::string& route,
                    const std::string& body, const httplib::Headers& headers)
{
    if (target.port <= 0) {
        state.SkipWithError("the server did not start");
        return;
    }
    httplib::Client client("127.0.0.1", target.port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true); // as browsers do: only the server's side is measured
    client.set_read_timeout(60, 0);
    std::vector<double> took;
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (int call = 0; call < calls; ++call) {
            const auto start = std::chrono::steady_clock::now();
            auto answer = client.Post(route, headers, body, "application/json");
            const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
            if (!answer || answer->status != 200) {
                state.SkipWithError("a call was not answered");
                return;
            }
            bytes = answer->body.size();
            took.push_back(elapsed.count());
        }
    }
    state.counters["p50_ms"] = percentile(took, 0.50);
    state.counters["p99_ms"] = percentile(took, 0.99);
    state.counters["answer_kb"] = static_cast<double>(bytes) / 1024.0;
}

void KeptAlive_Bridge(benchmark::State& state)
{
    const std::string body = nlohmann::json{{"filePath", served().home().string()}}.dump();
    run_kept_alive(state, static_cast<int>(state.range(0)), served().target(), "/ipc/file_exists", body, {{"x-ostrel-token", served().target().token}});
}

void KeptAlive_Floor(benchmark::State& state)
{
    run_kept_alive(state, static_cast<int>(state.range(0)), floor_server().target(), "/ipc/file_exists", "{\"filePath\":\"/tmp\"}", {});
}

// The program with a workspace of n notes, started and indexed once per size.
struct IndexedProgram {
    explicit IndexedProgram(std::size_t notes) : program(page_start_settings(notes))
    {
        if (program.started())
            started = run_page_start(program, notes).ok;
        httplib::Client client("127.0.0.1", program.target().port);
        auto list = call(client, program.target(), "list_indexed_documents");
        if (!list.is_discarded())
            answer = list.dump();
    }
    ServedOstrel program;
    bool started = false;
    std::string answer;
};

IndexedProgram& indexed(std::size_t notes)
{
    static std::map<std::size_t, std::unique_ptr<IndexedProgram>> programs;
    auto& slot = programs[notes];
    if (!slot)
        slot = std::make_unique<IndexedProgram>(notes);
    return *slot;
}

constexpr int kLargeCalls = 10;

void LargeAnswer_Bridge(benchmark::State& state)
{
    auto& program = indexed(static_cast<std::size_t>(state.range(0)));
    if (!program.started) {
        state.SkipWithError("the workspace was not indexed");
        return;
    }
    state.SetLabel(std::to_string(state.range(0)) + " notes");
    run_kept_alive(state, kLargeCalls, program.program.target(), "/ipc/list_indexed_documents", "{}",
                   {{"x-ostrel-token", program.program.target().token}, {"Accept-Encoding", "gzip, deflate, br"}});
}

void LargeAnswer_Floor(benchmark::State& state)
{
    static std::map<std::size_t, std::unique_ptr<FloorServer>> floors;
    const auto notes = static_cast<std::size_t>(state.range(0));
    auto& slot = floors[notes];
    if (!slot)
        slot = std::make_unique<FloorServer>(indexed(notes).answer);
    state.SetLabel(std::to_string(notes) + " notes");
    run_kept_alive(state, kLargeCalls, slot->target(), "/ipc/answer", "{}", {});
}

std::size_t notes_from_environment() { return bench_notes(); }

BENCHMARK(KeptAlive_Bridge)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(KeptAlive_Floor)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LargeAnswer_Bridge)->Arg(static_cast<int64_t>(notes_from_environment()))->Iterations(1)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LargeAnswer_Floor)->Arg(static_cast<int64_t>(notes_from_environment()))->Iterations(1)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace ostrel::bench

// Bursts of concurrent commands through the browser bridge, beside the floor.
//
// - Bridge/<n>: `ostrel serve` (the real program, started once) gets n POST /ipc/file_exists calls
//   at the same moment, each on a connection of its own, as n browser tabs' fetches would.
// - Floor/<n>: the same requests to a minimal server of the same HTTP library in this process,
//   with the library's defaults, answering a constant.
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

namespace {

namespace fs = std::filesystem;

struct Target {
    int port = 0;
    std::string token;
};

struct Burst {
    int answered = 0;
    std::vector<double> milliseconds;
};

// The real program, serving from a folder of its own until the benchmark ends.
class ServedOstrel {
public:
    ServedOstrel()
    {
        m_home = fs::temp_directory_path() / ("ostrel-bridge-bench-" + std::to_string(::getpid()));
        fs::create_directories(m_home);
        int out[2];
        if (::pipe(out) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::setenv("OSTREL_DATA_DIR", (m_home / "data").c_str(), 1);
            ::setenv("OSTREL_CONFIG_DIR", (m_home / "config").c_str(), 1);
            ::setenv("OSTREL_LOG", "error", 1);
            ::execl(OSTREL_PROGRAM, OSTREL_PROGRAM, "serve", "--port", "0", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        const auto port_at = line.find(':', 7);
        const auto code_at = line.find("code=");
        if (port_at == std::string::npos || code_at == std::string::npos)
            return;
        const int port = std::atoi(line.c_str() + port_at + 1);
        // The printed one-time code opens the session whose token the calls carry.
        httplib::Client client("127.0.0.1", port);
        auto session = client.Post("/session", nlohmann::json{{"code", line.substr(code_at + 5)}}.dump(), "application/json");
        if (!session || session->status != 200)
            return;
        m_target.port = port;
        m_target.token = nlohmann::json::parse(session->body).value("token", "");
    }
    ~ServedOstrel()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(m_home, ignored);
    }
    const Target& target() const { return m_target; }
    const fs::path& home() const { return m_home; }

private:
    fs::path m_home;
    pid_t m_pid = -1;
    Target m_target;
};

// A minimal server of the same library: its defaults, one route, a constant answer.
class FloorServer {
public:
    FloorServer()
    {
        m_server.Post("/ipc/file_exists", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("true", "application/json");
        });
        m_target.port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FloorServer()
    {
        m_server.stop();
        m_thread.join();
    }
    const Target& target() const { return m_target; }

private:
    httplib::Server m_server;
    std::thread m_thread;
    Target m_target;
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

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(share * static_cast<double>(values.size())))];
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

BENCHMARK_MAIN();

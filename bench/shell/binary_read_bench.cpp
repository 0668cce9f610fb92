// Reading a file's bytes through the browser bridge, beside a plain download of the same file.
//
// BinaryRead/<MB>: a file of that many MB of random bytes (all 256 values) is read, one iteration
// after another, by POST /ipc/read_binary_file of `ostrel serve` (the real program) and by a
// plain download of the same file from a minimal server of the same HTTP library in a process of
// its own (reading the file per request, as the program does). The same client reads both, into a
// buffer sized from the announced length. Counters, side by side:
// - bridge_ms, floor_ms: the median time of one whole download; ratio: bridge_ms / floor_ms;
// - bridge_server_x, floor_server_x: the most either server's resident memory grew during one
//   download, in files (1.0 = the file's size once);
// - bridge_client_x, floor_client_x: the same for this process, the client.
//
// OSTREL_BENCH_PROGRAM names another build of the program to serve in place of this tree's.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "shell/served_program.hpp"

namespace ostrel::bench {
namespace {

namespace fs = std::filesystem;

constexpr double kMiB = 1024.0 * 1024.0;

// The peak of resident memory set back to what is resident now (Linux's clear_refs "5").
void reset_peak_memory(pid_t pid)
{
    std::ofstream(pid == 0 ? std::string("/proc/self/clear_refs") : "/proc/" + std::to_string(pid) + "/clear_refs") << "5";
}

double memory_mib(pid_t pid, const std::string& field) { return process_memory_mib(pid == 0 ? ::getpid() : pid, field); }

// A plain file server of the same library in a child process: POST /file answers the file's bytes.
class PlainFileServer {
public:
    explicit PlainFileServer(const fs::path& file)
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(out[0]);
            httplib::Server server;
            server.set_tcp_nodelay(true);
            server.Post("/file", [file](const httplib::Request&, httplib::Response& res) {
                std::ifstream in(file, std::ios::binary);
                auto bytes = std::make_shared<std::string>(fs::file_size(file), '\0');
                in.read(bytes->data(), static_cast<std::streamsize>(bytes->size()));
                // Sent from the buffer it was read into (set_content would copy it once more).
                res.set_content_provider(bytes->size(), "application/octet-stream",
                                         [bytes](size_t offset, size_t length, httplib::DataSink& sink) {
                                             return sink.write(bytes->data() + offset, std::min(length, bytes->size() - offset));
                                         });
            });
            const int port = server.bind_to_any_port("127.0.0.1");
            (void)::write(out[1], &port, sizeof port);
            ::close(out[1]);
            server.listen_after_bind();
            ::_exit(0);
        }
        ::close(out[1]);
        if (::read(out[0], &m_port, sizeof m_port) != static_cast<ssize_t>(sizeof m_port))
            m_port = 0;
        ::close(out[0]);
    }
    ~PlainFileServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    int port() const { return m_port; }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

struct Download {
    double milliseconds = 0;
    double server_growth_mib = 0;
    double client_growth_mib = 0;
    std::size_t bytes = 0;
    bool ok = false;
};

// One POST of `body` to `path`, the answer read into a buffer of the announced length.
Download download(int port, pid_t server, const std::string& path, const std::string& body, const httplib::Headers& headers)
{
    Download result;
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(300, 0);
    std::vector<char> received;
    httplib::Request request;
    request.method = "POST";
    request.path = path;
    request.headers = headers;
    request.body = body;
    request.set_header("Content-Type", "application/json");
    request.response_handler = [&](const httplib::Response& response) {
        received.reserve(static_cast<std::size_t>(response.get_header_value<uint64_t>("Content-Length")));
        return true;
    };
    request.content_receiver = [&](const char* data, size_t length, uint64_t, uint64_t) {
        received.insert(received.end(), data, data + length);
        return true;
    };
    reset_peak_memory(server);
    reset_peak_memory(0);
    const double server_before = memory_mib(server, "VmRSS");
    const double client_before = memory_mib(0, "VmRSS");
    const auto start = std::chrono::steady_clock::now();
    httplib::Response response;
    httplib::Error error = httplib::Error::Success;
    const bool sent = client.send(request, response, error);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    result.milliseconds = took.count();
    result.server_growth_mib = memory_mib(server, "VmHWM") - server_before;
    result.client_growth_mib = memory_mib(0, "VmHWM") - client_before;
    result.bytes = received.size();
    result.ok = sent && response.status == 200;
    return result;
}

void write_random_file(const fs::path& file, std::size_t bytes)
{
    std::mt19937_64 random(42);
    std::vector<std::uint64_t> words(bytes / 8 + 1);
    for (auto& word : words)
        word = random();
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(bytes));
}

double median(std::vector<double> values) { return percentile(std::move(values), 0.5); }

void BinaryRead(benchmark::State& state)
{
    const auto bytes = static_cast<std::size_t>(state.range(0)) * 1024 * 1024;
    ServedOstrel program;
    if (!program.started()) {
        state.SkipWithError("the server did not start");
        return;
    }
    const fs::path file = program.home() / "file.bin";
    write_random_file(file, bytes);
    PlainFileServer plain(file);
    if (plain.port() <= 0) {
        state.SkipWithError("the plain server did not start");
        return;
    }
    const std::string args = nlohmann::json{{"filePath", file.string()}}.dump();
    const httplib::Headers token = {{"x-ostrel-token", program.target().token}};
    std::vector<double> bridge_ms, floor_ms, bridge_server, floor_server, bridge_client, floor_client;
    // One of each first, unmeasured: the file in the page cache, both servers' threads started.
    download(plain.port(), plain.pid(), "/file", "{}", {});
    download(program.target().port, program.pid(), "/ipc/read_binary_file", args, token);
    for (auto _ : state) {
        const Download floor = download(plain.port(), plain.pid(), "/file", "{}", {});
        const Download bridge = download(program.target().port, program.pid(), "/ipc/read_binary_file", args, token);
        if (!floor.ok || !bridge.ok || floor.bytes != bytes || bridge.bytes != bytes) {
            state.SkipWithError("a download failed or came short");
            return;
        }
        floor_ms.push_back(floor.milliseconds);
        bridge_ms.push_back(bridge.milliseconds);
        floor_server.push_back(floor.server_growth_mib);
        bridge_server.push_back(bridge.server_growth_mib);
        floor_client.push_back(floor.client_growth_mib);
        bridge_client.push_back(bridge.client_growth_mib);
        // The program hands freed memory back once a large answer is sent; let it settle.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    const double file_mib = static_cast<double>(bytes) / kMiB;
    state.counters["bridge_ms"] = median(bridge_ms);
    state.counters["floor_ms"] = median(floor_ms);
    state.counters["ratio"] = median(bridge_ms) / median(floor_ms);
    state.counters["bridge_server_x"] = *std::max_element(bridge_server.begin(), bridge_server.end()) / file_mib;
    state.counters["floor_server_x"] = *std::max_element(floor_server.begin(), floor_server.end()) / file_mib;
    state.counters["bridge_client_x"] = *std::max_element(bridge_client.begin(), bridge_client.end()) / file_mib;
    state.counters["floor_client_x"] = *std::max_element(floor_client.begin(), floor_client.end()) / file_mib;
    state.SetLabel(std::to_string(state.range(0)) + " MB");
}

BENCHMARK(BinaryRead)->Arg(50)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace ostrel::bench

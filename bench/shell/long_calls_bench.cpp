// A save and a read through the browser bridge while other connections are held, beside the same
// probes on a quiet program (the floor).
//
// The program is the test flavour (`ostrel-testing serve`), whose imports of files named
// "stall-me…" stall until they are stopped, so that the crowd stays in flight for the whole run:
// - Quiet: no crowd.
// - Imports/32: 32 imports in flight, each on a connection of its own.
// - Trickle/64: 64 connections sending their request head a byte a second.
// Each iteration is one probe: save_document_file then read_document_file, each on a new
// connection (as a page's call is when its kept-alive ones are busy). Counters: median_ms and
// max_ms of the probes (save and read together); the goal is a median under 100 ms.
// OSTREL_BENCH_PROGRAM names another build's `ostrel-testing` to serve in place of this one's.
// A probe not answered within 20 s counts as failed (and as 20 s).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "shell/served_program.hpp"
#include "shell/test_hooks.hpp"

namespace ostrel::bench {
namespace {

namespace fs = std::filesystem;

// `ostrel-testing serve` on a workspace of one note, its imports of "stall-me" files stalling; killed
// at the end, so that the stalled imports hold nothing up.
class StallingProgram {
public:
    StallingProgram()
        : m_workspace(fs::temp_directory_path() / ("ostrel-long-calls-bench-" + std::to_string(::getpid())))
    {
        fs::remove_all(m_workspace);
        fs::create_directories(m_workspace);
        std::ofstream(m_workspace / "note.md") << "# A note\n";
        m_program = std::make_unique<ServedOstrel>(ServeOptions{
            "workspaces:\n  roots:\n    - path: \"" + m_workspace.string() + "\"\n      indexing: false\n",
            OSTREL_TESTING_PROGRAM,
            {{kConversionStallVariable, "stall-me"}, {kConversionStallLimitVariable, "3600000"}},
            SIGKILL});
    }
    ~StallingProgram()
    {
        m_program.reset();
        std::error_code ignored;
        fs::remove_all(m_workspace, ignored);
    }
    StallingProgram(const StallingProgram&) = delete;
    StallingProgram& operator=(const StallingProgram&) = delete;

    bool started() const { return m_program->started(); }
    const Target& target() const { return m_program->target(); }
    const fs::path& workspace() const { return m_workspace; }

private:
    fs::path m_workspace;
    std::unique_ptr<ServedOstrel> m_program;
};

int connect_to(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void send_text(int fd, const std::string& text) { (void)::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

// The connections a crowd holds, closed when it goes.
struct Crowd {
    std::vector<int> fds;
    std::atomic<bool> stop{false};
    std::thread trickler;
    ~Crowd()
    {
        stop = true;
        if (trickler.joinable())
            trickler.join();
        for (int fd : fds)
            ::close(fd);
    }
};

void hold_imports(const StallingProgram& program, Crowd& crowd, int count)
{
    const Target& target = program.target();
    for (int import_idx = 0; import_idx < count; ++import_idx) {
        const fs::path source = program.workspace() / ("stall-me-" + std::to_string(import_idx) + ".html");
        std::ofstream(source) << "<p>x</p>";
        const std::string body = nlohmann::json{{"path", source.string()}}.dump();
        const int fd = connect_to(target.port);
        send_text(fd, "POST /ipc/convert_for_import HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(target.port) +
                          "\r\nx-ostrel-token: " + target.token + "\r\nContent-Type: application/json\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body);
        crowd.fds.push_back(fd);
    }
}

void trickle_heads(const StallingProgram& program, Crowd& crowd, int count)
{
    const int port = program.target().port;
    for (int connection_idx = 0; connection_idx < count; ++connection_idx) {
        const int fd = connect_to(port);
        send_text(fd, "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nX-Slow: ");
        crowd.fds.push_back(fd);
    }
    crowd.trickler = std::thread([&crowd] {
        while (!crowd.stop) {
            for (int fd : crowd.fds)
                send_text(fd, "a");
            for (int slice = 0; slice < 10 && !crowd.stop; ++slice)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
}

enum class CrowdKind { Quiet, Imports, Trickle };

void run_probes(benchmark::State& state, CrowdKind kind)
{
    StallingProgram program;
    if (!program.started()) {
        state.SkipWithError("ostrel-testing did not start");
        return;
    }
    Crowd crowd;
    if (kind == CrowdKind::Imports)
        hold_imports(program, crowd, static_cast<int>(state.range(0)));
    if (kind == CrowdKind::Trickle)
        trickle_heads(program, crowd, static_cast<int>(state.range(0)));
    // The crowd settles in before the first probe.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::string note = (program.workspace() / "note.md").string();
    std::vector<double> milliseconds;
    int failed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool saved = [&] {
            std::string refusal;
            httplib::Client client("127.0.0.1", program.target().port);
            client.set_read_timeout(20, 0);
            (void)call(client, program.target(), "save_document_file", {{"filePath", note}, {"content", "# Saved\n"}}, &refusal);
            return refusal.empty();
        }();
        const bool read = [&] {
            std::string refusal;
            httplib::Client client("127.0.0.1", program.target().port);
            client.set_read_timeout(20, 0);
            (void)call(client, program.target(), "read_document_file", {{"filePath", note}}, &refusal);
            return refusal.empty();
        }();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        milliseconds.push_back(took.count());
        failed += (saved && read) ? 0 : 1;
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    state.counters["median_ms"] = percentile(milliseconds, 0.5);
    state.counters["max_ms"] = milliseconds.empty() ? 0 : milliseconds.back();
    state.counters["failed"] = failed;
}

void BM_Quiet(benchmark::State& state) { run_probes(state, CrowdKind::Quiet); }
void BM_Imports(benchmark::State& state) { run_probes(state, CrowdKind::Imports); }
void BM_Trickle(benchmark::State& state) { run_probes(state, CrowdKind::Trickle); }

BENCHMARK(BM_Quiet)->Name("LongCalls/Quiet")->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Imports)->Name("LongCalls/Imports")->Arg(32)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Trickle)->Name("LongCalls/Trickle")->Arg(64)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace ostrel::bench

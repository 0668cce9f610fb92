// A save and a read through the browser bridge while other connections are held, beside the same
// probes on a quiet program (the floor).
//
// The program is the test flavour (`ostrel-testing serve`), whose imports of files named
// "stall-me…" stall until they are stopped, so that the crowd stays in flight for the whole run:
// - Quiet: no crowd.
// - Imports/32: 32 imports in flight, each on a connection of its own.
// - Trickle/<n>: n connections sending their request head a byte a second.
// - Idle/<n>: n connections that send nothing.
// - KeptAliveIdle/<n>: n connections that asked for a page file and then send nothing more.
// - SlowBodies/<n>: n calls with the session's token whose body comes a byte a second.
// The crowds of a thousand run against a program limited to 1,024 open files, a desktop session's
// usual limit (`prlimit`); Quiet runs both ways. Each iteration is one probe: save_document_file
// then read_document_file, each on a new connection (as a page's call is when its kept-alive ones
// are busy). Counters: save_p50_ms and save_max_ms of the saves, p50_ms and max_ms of the probes
// (save and read together), failed (probes not answered 200); the goal is a save under 100 ms.
// OSTREL_BENCH_PROGRAM names another build's `ostrel-testing` to serve in place of this one's.
// A probe not answered within 20 s counts as failed (and as 20 s).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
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
    explicit StallingProgram(int open_file_limit)
        : m_workspace(fs::temp_directory_path() / ("ostrel-long-calls-bench-" + std::to_string(::getpid())))
    {
        fs::remove_all(m_workspace);
        fs::create_directories(m_workspace);
        std::ofstream(m_workspace / "note.md") << "# A note\n";
        m_program = std::make_unique<ServedOstrel>(ServeOptions{
            "workspaces:\n  roots:\n    - path: \"" + m_workspace.string() + "\"\n      indexing: false\n",
            OSTREL_TESTING_PROGRAM,
            {{kConversionStallVariable, "stall-me"}, {kConversionStallLimitVariable, "3600000"}},
            SIGKILL,
            open_file_limit});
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

// `count` connections that each send `opening`, and with `trickle` a byte a second after it.
void open_crowd(const StallingProgram& program, Crowd& crowd, int count, const std::string& opening, bool trickle)
{
    for (int connection_idx = 0; connection_idx < count; ++connection_idx) {
        const int fd = connect_to(program.target().port);
        if (!opening.empty())
            send_text(fd, opening);
        crowd.fds.push_back(fd);
    }
    if (!trickle)
        return;
    crowd.trickler = std::thread([&crowd] {
        while (!crowd.stop) {
            for (int fd : crowd.fds)
                send_text(fd, "a");
            for (int slice = 0; slice < 10 && !crowd.stop; ++slice)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
}

// Connections that read the head of a page file's answer, then keep idle.
void keep_alive_idle(const StallingProgram& program, Crowd& crowd, int count)
{
    const int port = program.target().port;
    for (int connection_idx = 0; connection_idx < count; ++connection_idx) {
        const int fd = connect_to(port);
        send_text(fd, "GET /deployment.js HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n");
        std::string head;
        char byte = 0;
        while (!head.ends_with("\r\n\r\n") && ::recv(fd, &byte, 1, 0) == 1)
            head += byte;
        crowd.fds.push_back(fd);
    }
}

enum class CrowdKind { Quiet, Imports, Trickle, Idle, KeptAliveIdle, SlowBodies };

// A desktop session's usual limit of open files.
constexpr int kDesktopFileLimit = 1024;

void run_probes(benchmark::State& state, CrowdKind kind, int open_file_limit)
{
    // This process holds the crowd's ends.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    StallingProgram program(open_file_limit);
    if (!program.started()) {
        state.SkipWithError("ostrel-testing did not start");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    const Target& target = program.target();
    const std::string host = "Host: 127.0.0.1:" + std::to_string(target.port) + "\r\n";
    Crowd crowd;
    switch (kind) {
    case CrowdKind::Quiet:
        break;
    case CrowdKind::Imports:
        hold_imports(program, crowd, count);
        break;
    case CrowdKind::Trickle:
        open_crowd(program, crowd, count, "GET /index.html HTTP/1.1\r\n" + host + "X-Slow: ", true);
        break;
    case CrowdKind::Idle:
        open_crowd(program, crowd, count, "", false);
        break;
    case CrowdKind::KeptAliveIdle:
        keep_alive_idle(program, crowd, count);
        break;
    case CrowdKind::SlowBodies:
        open_crowd(program, crowd, count,
                   "POST /ipc/save_document_file HTTP/1.1\r\n" + host + "x-ostrel-token: " + target.token +
                       "\r\nContent-Type: application/json\r\nContent-Length: 1000000\r\n\r\n{",
                   true);
        break;
    }
    // The crowd settles in before the first probe.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::string note = (program.workspace() / "note.md").string();
    const auto answered = [&](const std::string& command, const nlohmann::json& args) {
        std::string refusal;
        httplib::Client client("127.0.0.1", target.port);
        client.set_read_timeout(20, 0);
        (void)call(client, target, command, args, &refusal);
        return refusal.empty();
    };
    std::vector<double> probes;
    std::vector<double> saves;
    int failed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool saved = answered("save_document_file", {{"filePath", note}, {"content", "# Saved\n"}});
        const std::chrono::duration<double, std::milli> save_took = std::chrono::steady_clock::now() - start;
        const bool read = answered("read_document_file", {{"filePath", note}});
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        saves.push_back(save_took.count());
        probes.push_back(took.count());
        failed += (saved && read) ? 0 : 1;
    }
    state.SetLabel(open_file_limit > 0 ? std::to_string(open_file_limit) + " open files" : "the machine's open files");
    state.counters["save_p50_ms"] = percentile(saves, 0.5);
    state.counters["save_max_ms"] = saves.empty() ? 0 : *std::max_element(saves.begin(), saves.end());
    state.counters["p50_ms"] = percentile(probes, 0.5);
    state.counters["max_ms"] = probes.empty() ? 0 : *std::max_element(probes.begin(), probes.end());
    state.counters["failed"] = failed;
}

void BM_Quiet(benchmark::State& state) { run_probes(state, CrowdKind::Quiet, 0); }
void BM_QuietLimited(benchmark::State& state) { run_probes(state, CrowdKind::Quiet, kDesktopFileLimit); }
void BM_Imports(benchmark::State& state) { run_probes(state, CrowdKind::Imports, 0); }
void BM_Trickle(benchmark::State& state) { run_probes(state, CrowdKind::Trickle, kDesktopFileLimit); }
void BM_Idle(benchmark::State& state) { run_probes(state, CrowdKind::Idle, kDesktopFileLimit); }
void BM_KeptAliveIdle(benchmark::State& state) { run_probes(state, CrowdKind::KeptAliveIdle, kDesktopFileLimit); }
void BM_SlowBodies(benchmark::State& state) { run_probes(state, CrowdKind::SlowBodies, kDesktopFileLimit); }

BENCHMARK(BM_Quiet)->Name("LongCalls/Quiet")->Arg(0)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QuietLimited)->Name("LongCalls/QuietLimited")->Arg(0)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Imports)->Name("LongCalls/Imports")->Arg(32)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Trickle)->Name("LongCalls/Trickle")->Arg(1000)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Idle)->Name("LongCalls/Idle")->Arg(1000)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KeptAliveIdle)->Name("LongCalls/KeptAliveIdle")->Arg(1000)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SlowBodies)->Name("LongCalls/SlowBodies")->Arg(1000)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace ostrel::bench

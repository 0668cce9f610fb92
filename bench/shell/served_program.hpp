#pragma once

// The real program serving the page (`ostrel serve`) as the benchmarks drive it, and the floor
// beside it: a minimal server of the same HTTP library, its defaults but for TCP_NODELAY (without
// it every call on a kept-alive connection waits some 40 ms for a delayed acknowledgement).

#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace ostrel::bench {

struct Target {
    int port = 0;
    std::string token;
};

// How a benchmark's program is started and stopped.
struct ServeOptions {
    std::string settings; // written as the data folder's settings.yaml before the start when given
    std::string program;  // empty: this build's `ostrel`
    std::map<std::string, std::string> environment; // set beside the data and log variables
    int stop_signal = SIGTERM;
    // The program's soft and hard limit of open files (as `prlimit` sets them); 0: this process's.
    int open_file_limit = 0;
};

// `<program> serve --port 0` with its data and settings below a folder of its own (removed at the
// end), a session opened from the printed one-time code. OSTREL_BENCH_PROGRAM names another
// build's program to serve in its place, so that two builds compare at the same load.
class ServedOstrel {
public:
    explicit ServedOstrel(const std::string& settings = "") : ServedOstrel(ServeOptions{settings, {}, {}, SIGTERM}) {}
    explicit ServedOstrel(ServeOptions options);
    ~ServedOstrel();
    ServedOstrel(const ServedOstrel&) = delete;
    ServedOstrel& operator=(const ServedOstrel&) = delete;

    bool started() const { return m_target.port > 0; }
    const Target& target() const { return m_target; }
    const std::filesystem::path& home() const { return m_home; }
    pid_t pid() const { return m_pid; }

private:
    std::filesystem::path m_home;
    pid_t m_pid = -1;
    int m_stop_signal = SIGTERM;
    Target m_target;
};

// One command on `client` (kept alive by the caller); the answer's JSON, or a discarded value
// with the refusal or the failure in `refusal` when given.
nlohmann::json call(httplib::Client& client, const Target& target, const std::string& command,
                    const nlohmann::json& args = nlohmann::json::object(), std::string* refusal = nullptr);

// A minimal server of the same library: POST /ipc/file_exists answers `true`, POST /ipc/answer
// answers `answer` (a JSON text).
class FloorServer {
public:
    explicit FloorServer(std::string answer = "null");
    ~FloorServer();
    const Target& target() const { return m_target; }

private:
    std::string m_answer;
    httplib::Server m_server;
    std::thread m_thread;
    Target m_target;
};

// The largest resident size, in MiB, of `<program> invoke <command> -` reading `input` on standard
// input, its data and settings below `home` (OSTREL_BENCH_PROGRAM names another build to run); 0
// when it did not answer (exit 0).
double invoke_peak_mib(const std::filesystem::path& home, const std::string& command, const std::filesystem::path& input);

// Figures of a process from /proc/<pid>/status, in MiB: "VmRSS" (resident) or "RssAnon".
double process_memory_mib(pid_t pid, const std::string& field);

// The processor time a process has used so far (user and system, all its threads), in ms.
double process_cpu_ms(pid_t pid);

double percentile(std::vector<double> values, double share);

} // namespace ostrel::bench

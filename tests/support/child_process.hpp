#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace ostrel::testing {

struct ProcessResult {
    int exit_code = -1;     // the exit status, or 128 + signal number when killed by a signal
    std::string out;        // everything written to standard output
    std::string err;        // everything written to standard error
};

// Runs `argv` to its end with `env` added to the environment, optional text on standard input.
ProcessResult run_process(const std::vector<std::string>& argv,
                          const std::map<std::string, std::string>& env = {},
                          const std::string& stdin_text = "");

// The program under test (OSTREL_BINARY, set by CTest).
std::string ostrel_binary();

// `ostrel invoke <command> <json>` with OSTREL_DATA_DIR and OSTREL_CONFIG_DIR below `home`.
ProcessResult invoke(const std::string& home, const std::string& command, const nlohmann::json& args,
                     const std::map<std::string, std::string>& env = {});

// A child running in the background, with its standard output and error read into buffers.
class BackgroundProcess {
public:
    BackgroundProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {});
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    int pid() const { return m_pid; }
    // Waits until a line of standard output (or standard error) contains `needle`; returns that line.
    std::optional<std::string> wait_for_output(const std::string& needle, std::chrono::milliseconds timeout,
                                               bool from_stderr = false);
    // Sends `signal` and waits for the end; returns the exit code as ProcessResult does.
    int stop(int signal, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool running();
    std::string stdout_text();
    std::string stderr_text();

private:
    void pump(std::chrono::milliseconds timeout);

    int m_pid = -1;
    int m_out_fd = -1;
    int m_err_fd = -1;
    std::string m_out;
    std::string m_err;
    std::optional<int> m_exit_code;
};

} // namespace ostrel::testing

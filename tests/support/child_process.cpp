/*
 * Starts child programs with their three standard streams on pipes, collects what they print and
 * turns their wait status into one exit number. Both the blocking run and the background class
 * start through the same fork helper and read through the same poll helper, which marks a finished
 * stream by setting its descriptor to -1. The background class has no reader thread: its buffers
 * grow only while one of its methods pumps. A child is reaped once, and its exit code is kept from
 * then on.
 */
#include "support/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace ostrel::testing {

namespace {

struct Spawned {
    int pid;
    int in_fd;
    int out_fd;
    int err_fd;
};

// A normal exit gives its own status; death by SIGKILL (9) gives 128 + 9 = 137.
int decode_status(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

Spawned spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env)
{
    int in_pipe[2], out_pipe[2], err_pipe[2];
    // O_CLOEXEC keeps the pipe ends from leaking into the executed program. The copies dup2 makes
    // on 0, 1 and 2 do not carry the flag, so they stay open there.
    if (pipe2(in_pipe, O_CLOEXEC) || pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        for (const auto& [key, value] : env)
            setenv(key.c_str(), value.c_str(), 1);
        std::vector<char*> args;
        for (const auto& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        // execvp finds the end of the argument list by this null pointer.
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp failed. _exit skips the exit handlers and stdio buffers the
        // child copied from the test program; 127 is also what a shell reports for a command not
        // found.
        _exit(127);
    }
    // The parent drops the child's ends. If it kept a write end of the output pipes, its own reads
    // would never see end of file.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    return {pid, in_pipe[1], out_pipe[0], err_pipe[0]};
}

// Reads whatever is ready on the two descriptors within `timeout`; closes a descriptor at its end.
void read_ready(int& out_fd, int& err_fd, std::string& out, std::string& err, int timeout_ms)
{
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    int nfds = 0;
    // Open descriptors are packed to the front, so with standard output closed, entry 0 is
    // standard error. owners and sinks use the same index to lead back to the caller's descriptor
    // and buffer.
    pollfd active[2];
    int* owners[2];
    std::string* sinks[2];
    if (out_fd >= 0) {
        active[nfds] = fds[0];
        owners[nfds] = &out_fd;
        sinks[nfds++] = &out;
    }
    if (err_fd >= 0) {
        active[nfds] = fds[1];
        owners[nfds] = &err_fd;
        sinks[nfds++] = &err;
    }
    if (nfds == 0) {
        // With nothing left to poll, the wait is still spent, so a caller looping until a child
        // exits does not spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
        return;
    }
    if (poll(active, nfds, timeout_ms) <= 0)
        return;
    char buffer[65536];
    for (int idx = 0; idx < nfds; ++idx) {
        // A hang-up can arrive without POLLIN; it must still lead to a read, whose 0 result closes
        // the descriptor and ends the callers' loops.
        if (!(active[idx].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        // One read per stream and call, at most 64 KiB; the rest stays in the pipe for the next
        // call. EINTR and EAGAIN leave the descriptor open for another try.
        ssize_t got = read(*owners[idx], buffer, sizeof buffer);
        if (got > 0) {
            sinks[idx]->append(buffer, static_cast<size_t>(got));
        } else if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
            close(*owners[idx]);
            *owners[idx] = -1;
        }
    }
}

} // namespace

ProcessResult run_process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                          const std::string& stdin_text)
{
    auto child = spawn(argv, env);
    if (!stdin_text.empty()) {
        signal(SIGPIPE, SIG_IGN);
        ssize_t ignored = write(child.in_fd, stdin_text.data(), stdin_text.size());
        (void)ignored;
    }
    // Closing the write end gives the child end of file on standard input, also when no text was
    // passed.
    close(child.in_fd);
    ProcessResult result;
    // Both streams are drained together before waitpid: a child blocked on a full pipe would never
    // exit. The 1000 ms limits one poll, not the run.
    while (child.out_fd >= 0 || child.err_fd >= 0)
        read_ready(child.out_fd, child.err_fd, result.out, result.err, 1000);
    int status = 0;
    waitpid(child.pid, &status, 0);
    result.exit_code = decode_status(status);
    return result;
}

std::string ostrel_binary()
{
    const char* path = std::getenv("OSTREL_BINARY");
    if (!path)
        throw std::runtime_error("OSTREL_BINARY is not set; run the tests through ctest");
    return path;
}

ProcessResult invoke(const std::string& home, const std::string& command, const nlohmann::json& args,
                     const std::map<std::string, std::string>& env)
{
    std::map<std::string, std::string> full_env = {
        {"OSTREL_DATA_DIR", home + "/data"},
        {"OSTREL_CONFIG_DIR", home + "/config"},
    };
    // Copied last, so a caller's entry replaces a default directory of the same name.
    for (const auto& [key, value] : env)
        full_env[key] = value;
    return run_process({ostrel_binary(), "invoke", command, args.dump()}, full_env);
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv,
                                     const std::map<std::string, std::string>& env)
{
    auto child = spawn(argv, env);
    close(child.in_fd);
    m_pid = child.pid;
    m_out_fd = child.out_fd;
    m_err_fd = child.err_fd;
}

BackgroundProcess::~BackgroundProcess()
{
    // stop also reaps the child, so no zombie outlives the object. The descriptors are closed
    // afterwards because stop still reads from them.
    if (running())
        stop(SIGKILL);
    if (m_out_fd >= 0)
        close(m_out_fd);
    if (m_err_fd >= 0)
        close(m_err_fd);
}

void BackgroundProcess::pump(std::chrono::milliseconds timeout)
{
    read_ready(m_out_fd, m_err_fd, m_out, m_err, static_cast<int>(timeout.count()));
}

// Searches the whole buffer from its start, so output read before the call counts too. In "a\nport
// 80\n" the needle "port" is at 2, the line runs from 2 to 9, and "port 80" is returned without
// its newline.
std::optional<std::string> BackgroundProcess::wait_for_output(const std::string& needle,
                                                              std::chrono::milliseconds timeout,
                                                              bool from_stderr)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        const std::string& text = from_stderr ? m_err : m_out;
        auto at = text.find(needle);
        if (at != std::string::npos) {
            auto begin = text.rfind('\n', at);
            begin = begin == std::string::npos ? 0 : begin + 1;
            auto end = text.find('\n', at);
            // A match on a line with no newline yet keeps waiting, so a half-written line is not
            // returned.
            if (end != std::string::npos)
                return text.substr(begin, end - begin);
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        // An ended child alone is not enough to give up: its last output may still be in the
        // pipes, so both must have reached their end.
        if (!running() && m_out_fd < 0 && m_err_fd < 0)
            return std::nullopt;
        pump(std::chrono::milliseconds(50));
    }
}

bool BackgroundProcess::running()
{
    // Once reaped, the pid no longer belongs to this child, so the stored code answers instead of
    // another waitpid.
    if (m_exit_code)
        return false;
    int status = 0;
    pid_t got = waitpid(m_pid, &status, WNOHANG);
    if (got == m_pid) {
        m_exit_code = decode_status(status);
        return false;
    }
    return true;
}

int BackgroundProcess::stop(int signal_number, std::chrono::milliseconds timeout)
{
    if (running())
        kill(m_pid, signal_number);
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // Pumping while waiting lets a child that is blocked on a full pipe finish its output and
    // exit.
    while (running() && std::chrono::steady_clock::now() < deadline)
        pump(std::chrono::milliseconds(50));
    if (running()) {
        // SIGKILL cannot be caught or ignored, so the waitpid below can block without a deadline.
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_exit_code = decode_status(status);
    }
    // Collects the output left in the pipes. The 20 rounds of 10 ms bound this, since a descendant
    // of the child may still hold a write end open.
    for (int drain = 0; drain < 20 && (m_out_fd >= 0 || m_err_fd >= 0); ++drain)
        pump(std::chrono::milliseconds(10));
    // Set on each path to here, by running() or by the forced kill; a repeated stop returns the
    // same code.
    return *m_exit_code;
}

std::string BackgroundProcess::stdout_text()
{
    // A zero timeout takes what is ready now and does not wait for more.
    pump(std::chrono::milliseconds(0));
    return m_out;
}

std::string BackgroundProcess::stderr_text()
{
    pump(std::chrono::milliseconds(0));
    return m_err;
}

} // namespace ostrel::testing

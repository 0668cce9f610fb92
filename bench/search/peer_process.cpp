/*
 * Starts commands as child processes, waits for them, and takes wall time, processor time or peak
 * memory around such runs. The timing functions know nothing of processes: they call the work they
 * are given, which usually calls run_peer. Peak memory takes two steps, as peer_peak_megabytes
 * starts this same program again through run_peer, and that copy runs print_peak_megabytes and
 * prints one number for the first to parse. The remaining functions read settings from the
 * environment.
 */
#include "search/peer_process.hpp"

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ostrel::bench {

// Without `capture`, success gives an empty string, so callers must test the optional and not the
// text.
std::optional<std::string> run_peer(const std::vector<std::string>& argv, bool capture, int max_status)
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    // The exec family finds the end of the arguments by this null pointer. The others point into
    // the strings of `argv`, which must outlive the spawn.
    args.push_back(nullptr);
    int pipe_fds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (capture) {
        // Close-on-exec keeps both pipe ends out of the new program; the copy made on its standard
        // output does not carry the flag and stays open.
        if (::pipe2(pipe_fds, O_CLOEXEC) != 0)
            return std::nullopt;
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    std::string output;
    // Our write end must be closed first, or read would never report the end. Draining before
    // waitpid matters too: a child blocked on a full pipe would never exit.
    if (capture) {
        ::close(pipe_fds[1]);
        char buffer[65536];
        for (ssize_t got; spawned == 0 && (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
            output.append(buffer, static_cast<std::size_t>(got));
        ::close(pipe_fds[0]);
    }
    if (spawned != 0)
        return std::nullopt;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    // With `max_status` 1, ripgrep's 1 (no match) passes and its 2 (error) gives nothing, as does
    // death by a signal.
    if (!WIFEXITED(status) || WEXITSTATUS(status) > max_status)
        return std::nullopt;
    return output;
}

bool peer_available(const std::string& program)
{
    return run_peer({"sh", "-c", "command -v " + program}, false, 0).has_value();
}

double best_seconds(int runs, const std::function<void()>& work)
{
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

Timing best_timing(int runs, bool peer, const std::function<void()>& work)
{
    const auto cpu_seconds = [peer] {
        // RUSAGE_CHILDREN counts only children already waited for, so `work` must reap its
        // programs before it returns, as run_peer does.
        struct rusage usage {};
        ::getrusage(peer ? RUSAGE_CHILDREN : RUSAGE_SELF, &usage);
        const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    };
    Timing best{1e300, 1e300};
    for (int run = 0; run < runs; ++run) {
        const double cpu_start = cpu_seconds();
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        // The two minima are kept apart and may come from different runs.
        best.wall = std::min(best.wall, took.count());
        best.cpu = std::min(best.cpu, cpu_seconds() - cpu_start);
    }
    return best;
}

double peer_peak_megabytes(const std::vector<std::string>& argv)
{
    // Measured by a fresh process of this program, which forks (not spawns) the command: the peak
    // a process reports counts the memory of the one it was started from, and this one may hold
    // hundreds of MB by now.
    std::vector<std::string> measured = {"/proc/self/exe", "peak-of"};
    measured.insert(measured.end(), argv.begin(), argv.end());
    const auto printed = run_peer(measured, true, 0);
    return printed ? std::strtod(printed->c_str(), nullptr) : 0.0;
}

int print_peak_megabytes(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    int pipe_fds[2] = {-1, -1};
    // The null pointer counts, so a size below 2 means an empty command.
    if (args.size() < 2 || ::pipe2(pipe_fds, O_CLOEXEC) != 0)
        return 1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe_fds[1], STDOUT_FILENO);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipe_fds[1]);
    char buffer[65536];
    while (child > 0 && ::read(pipe_fds[0], buffer, sizeof buffer) > 0) {
    }
    ::close(pipe_fds[0]);
    if (child < 0)
        return 1;
    int status = 0;
    struct rusage usage {};
    // wait4 reports the usage of this one child, unlike getrusage, which sums or takes the maximum
    // over all.
    while (::wait4(child, &status, 0, &usage) < 0) {
    }
    std::printf("%.1f\n", static_cast<double>(usage.ru_maxrss) / 1024.0); // kilobytes on Linux
    return 0;
}

std::filesystem::path bench_cache_folder(const std::string& name)
{
    // A variable set to an empty string counts as unset.
    if (const char* cache = std::getenv("OSTREL_BENCH_CACHE"); cache && *cache)
        return std::filesystem::path(cache) / name;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "ostrel-bench" / name;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "/tmp") / ".cache" / "ostrel-bench" / name;
}

std::size_t env_size(const char* name, std::size_t fallback)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return fallback;
    return static_cast<std::size_t>(std::strtoull(value, nullptr, 10));
}

} // namespace ostrel::bench

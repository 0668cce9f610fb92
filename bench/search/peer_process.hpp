#pragma once

// Running a peer program (ripgrep, find, cmark-gfm) for a side-by-side measurement, and the
// measurement's clock.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::bench {

// Runs `argv` (looked up on PATH) and waits; its standard output goes to `output` when given,
// else to /dev/null. Nothing when it cannot be started or ends with a status above `max_status`.
std::optional<std::string> run_peer(const std::vector<std::string>& argv, bool capture, int max_status = 1);

// True when `program` is found on PATH.
bool peer_available(const std::string& program);

// The best wall time of `runs` calls of `work`, in seconds.
double best_seconds(int runs, const std::function<void()>& work);

// The best wall time and the best processor time (user and system) of `runs` calls of `work`, in
// seconds: the processor time of all this process's threads, or with `peer` of the programs it
// ran and waited for. On a machine busy with other work the wall times vary widely; the processor
// times much less.
struct Timing {
    double wall = 0;
    double cpu = 0;
};
Timing best_timing(int runs, bool peer, const std::function<void()>& work);

// The peak resident memory, in MB, of `argv` run with its output read and dropped. The program
// that calls it must run print_peak_megabytes(ARGS) when started as "PROGRAM peak-of ARGS...".
double peer_peak_megabytes(const std::vector<std::string>& argv);
int print_peak_megabytes(const std::vector<std::string>& argv);

// $OSTREL_BENCH_CACHE/<name>, else $XDG_CACHE_HOME/ostrel-bench/<name>, else
// ~/.cache/ostrel-bench/<name>.
std::filesystem::path bench_cache_folder(const std::string& name);

// The integer in environment variable `name`, or `fallback`.
std::size_t env_size(const char* name, std::size_t fallback);

} // namespace ostrel::bench

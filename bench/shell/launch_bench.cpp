// Launch to the first answer, beside the floor.
//
// - Launch_Invoke: `ostrel invoke get_app_data_path` on an empty data folder (a new one for every
//   launch), from fork to its answer on standard output; to_exit_ms to the end of the process.
// - Launch_InvokeAgain: the same on the data folder an earlier launch made.
// - Launch_Sqlite3: `sqlite3 <new file> 'select 1'`, the same way (skipped without the sqlite3
//   program).

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace ostrel::bench {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSqlite3 = "/usr/bin/sqlite3";

// Runs `argv` with `env` added and waits for the first line of its output: the answer, where
// `state`'s timing pauses. The time to the end of the process is added to `to_exit_ms`. True when
// it ended with 0.
bool run_to_answer(benchmark::State* state, const std::vector<std::string>& argv,
                   const std::vector<std::pair<std::string, std::string>>& env, double& to_exit_ms)
{
    int out[2];
    if (::pipe(out) != 0)
        return false;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDERR_FILENO);
        for (const auto& [key, value] : env)
            ::setenv(key.c_str(), value.c_str(), 1);
        std::vector<char*> args;
        for (const auto& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') {
    }
    if (state)
        state->PauseTiming();
    while (::read(out[0], &c, 1) == 1) {
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    to_exit_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

fs::path fresh_folder(int run)
{
    auto folder = fs::temp_directory_path() / ("ostrel-launch-bench-" + std::to_string(::getpid()) + "-" + std::to_string(run));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

void Launch_Invoke(benchmark::State& state)
{
    int run = 0;
    double to_exit_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto home = fresh_folder(run++);
        state.ResumeTiming();
        bool answered = run_to_answer(&state, {OSTREL_PROGRAM, "invoke", "get_app_data_path"},
                                      {{"OSTREL_DATA_DIR", (home / "data").string()},
                                       {"OSTREL_CONFIG_DIR", (home / "config").string()},
                                       {"OSTREL_LOG", "error"}},
                                      to_exit_ms);
        fs::remove_all(home);
        state.ResumeTiming();
        if (!answered) {
            state.SkipWithError("invoke failed");
            return;
        }
    }
    state.counters["to_exit_ms"] = run ? to_exit_ms / run : 0;
}

// The same launch on a data folder that an earlier launch has made: no database to create, no
// first-run files to write and flush.
void Launch_InvokeAgain(benchmark::State& state)
{
    auto home = fresh_folder(-1);
    const std::vector<std::pair<std::string, std::string>> env = {
        {"OSTREL_DATA_DIR", (home / "data").string()}, {"OSTREL_CONFIG_DIR", (home / "config").string()}, {"OSTREL_LOG", "error"}};
    double to_exit_ms = 0;
    if (!run_to_answer(nullptr, {OSTREL_PROGRAM, "invoke", "get_app_data_path"}, env, to_exit_ms)) {
        state.SkipWithError("invoke failed");
        return;
    }
    to_exit_ms = 0;
    int run = 0;
    for (auto _ : state) {
        ++run;
        bool answered = run_to_answer(&state, {OSTREL_PROGRAM, "invoke", "get_app_data_path"}, env, to_exit_ms);
        state.ResumeTiming();
        if (!answered) {
            state.SkipWithError("invoke failed");
            return;
        }
    }
    state.counters["to_exit_ms"] = run ? to_exit_ms / run : 0;
    fs::remove_all(home);
}

void Launch_Sqlite3(benchmark::State& state)
{
    if (!fs::exists(kSqlite3)) {
        state.SkipWithError("no sqlite3 program");
        return;
    }
    int run = 0;
    double to_exit_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto home = fresh_folder(run++);
        state.ResumeTiming();
        bool answered = run_to_answer(&state, {kSqlite3, (home / "floor.db").string(), "select 1"}, {}, to_exit_ms);
        fs::remove_all(home);
        state.ResumeTiming();
        if (!answered) {
            state.SkipWithError("sqlite3 failed");
            return;
        }
    }
    state.counters["to_exit_ms"] = run ? to_exit_ms / run : 0;
}

BENCHMARK(Launch_Invoke)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Launch_InvokeAgain)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Launch_Sqlite3)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace ostrel::bench

// Launch to the first answer, beside the floor.
//
// - Launch_Invoke: `ostrel invoke get_app_data_path` on an empty data folder (a new one for every
//   launch), from fork to its answer on standard output; to_exit_ms to the end of the process, and
//   cpu_ms the processor time the process used in all (user and system), which a loaded machine
//   disturbs less than the wall-clock times.
// - Launch_InvokeAgain: the same on the data folder an earlier launch made.
// - Launch_Sqlite3: `sqlite3 <new file> 'select 1'`, the same way (skipped without the sqlite3
//   program).
// - Launch_InvokeWithRoot/<n>: `ostrel invoke get_ostrels_ui_settings` (an answer after the whole
//   start-up) on a data folder whose settings name a generated workspace of n notes, against the
//   same launch on a data folder without a root, launched in turns: with_root_ms, empty_ms and
//   their ratio (goal: flat, about 1; a start that walks or watches the root grows with it).
// - Launch_InvokeIndexed: the same launch on a database of 10,000 indexed notes with their chunks,
//   after a first launch on it. The program logs the time of its own integrity check when it makes
//   one (check_ms, 0 when the launches trust the first one's); beside it sqlite3's
//   `PRAGMA integrity_check` of the same file (sqlite3_check_ms), the launch less its check
//   (without_check_ms, goal 150 ms: goal_without_check_ms) and `sqlite3 'select 1'` (floor_ms),
//   all to the answer.
//
// - Launch_OpensTheDatabase/<n>: a command that opens the database, `ostrel invoke
//   get_database_stats`, on a database of n indexed notes with two chunks each and their
//   embeddings (1,024 floats a chunk), against `sqlite3` running the command's statements on a copy
//   of the same file, in turns, whole processes, each after an earlier launch: ours_ms, sqlite3_ms
//   and the median of their ratios pair by pair, ours_per_sqlite3 (goal: at most 3); with
//   OSTREL_BENCH_BASELINE, the same launch of that build beside them. The integrity check's cost
//   on this file: check_ms, as the first launch's log gives it (it checks: the file is new to it),
//   and sqlite3_check_ms, `sqlite3 <file> 'PRAGMA integrity_check'`.
// - Launch_InTurns: the whole process of `ostrel invoke get_app_data_path`, of the same launch of
//   another build (OSTREL_BENCH_BASELINE) and of `sqlite3 <database> 'select 1'` in turns, each on
//   a data folder or database an earlier launch made, with each program's median ratio to sqlite3
//   (goal: at most 3).
//
// OSTREL_BENCH_PROGRAM names another build of the program to launch in place of this tree's, so
// two builds can be compared on the same machine at the same load.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "database/bench_fixture.hpp"
#include "filesystem/workspace_fixture.hpp"

namespace ostrel::bench {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSqlite3 = "/usr/bin/sqlite3";

std::string program()
{
    const char* other = std::getenv("OSTREL_BENCH_PROGRAM");
    return other && *other ? other : OSTREL_PROGRAM;
}

// What the launches of one benchmark took beyond its timed part, summed.
struct LaunchTotals {
    double answer_ms = 0;
    double to_exit_ms = 0;
    double cpu_ms = 0;
    int runs = 0;

    void report(benchmark::State& state) const
    {
        state.counters["to_exit_ms"] = runs ? to_exit_ms / runs : 0;
        state.counters["cpu_ms"] = runs ? cpu_ms / runs : 0;
    }
};

double milliseconds(const timeval& time) { return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3; }

// Runs `argv` with `env` added and waits for the first line of its output: the answer, where
// `state`'s timing pauses. The time to the end of the process and the processor time it used are
// added to `totals`. True when it ended with 0.
bool run_to_answer(benchmark::State* state, const std::vector<std::string>& argv,
                   const std::vector<std::pair<std::string, std::string>>& env, LaunchTotals& totals)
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
    totals.answer_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    while (::read(out[0], &c, 1) == 1) {
    }
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    totals.to_exit_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    totals.cpu_ms += milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
    ++totals.runs;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The medians of launches taken in turns (ours, the baseline's when there is one, sqlite3's), and
// the median of each program's ratio to sqlite3 pair by pair.
void count_launches_in_turns(benchmark::State& state, const std::vector<double>& ours, const std::vector<double>& theirs,
                             const std::vector<double>& floors)
{
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };
    std::vector<double> our_ratios;
    std::vector<double> their_ratios;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        our_ratios.push_back(ours[i] / floors[i]);
        if (!theirs.empty())
            their_ratios.push_back(theirs[i] / floors[i]);
    }
    state.counters["ours_ms"] = median(ours);
    state.counters["sqlite3_ms"] = median(floors);
    state.counters["ours_per_sqlite3"] = median(our_ratios);
    if (!theirs.empty()) {
        state.counters["baseline_ms"] = median(theirs);
        state.counters["baseline_per_sqlite3"] = median(their_ratios);
    }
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
    LaunchTotals totals;
    for (auto _ : state) {
        state.PauseTiming();
        auto home = fresh_folder(run++);
        state.ResumeTiming();
        bool answered = run_to_answer(&state, {program(), "invoke", "get_app_data_path"},
                                      {{"OSTREL_DATA_DIR", (home / "data").string()},
                                       {"OSTREL_CONFIG_DIR", (home / "config").string()},
                                       {"OSTREL_LOG", "error"}},
                                      totals);
        fs::remove_all(home);
        state.ResumeTiming();
        if (!answered) {
            state.SkipWithError("invoke failed");
            return;
        }
    }
    totals.report(state);
}

// The same launch on a data folder that an earlier launch has made: no database to create, no
// first-run files to write and flush.
void Launch_InvokeAgain(benchmark::State& state)
{
    auto home = fresh_folder(-1);
    const std::vector<std::pair<std::string, std::string>> env = {
        {"OSTREL_DATA_DIR", (home / "data").string()}, {"OSTREL_CONFIG_DIR", (home / "config").string()}, {"OSTREL_LOG", "error"}};
    LaunchTotals first;
    if (!run_to_answer(nullptr, {program(), "invoke", "get_app_data_path"}, env, first)) {
        state.SkipWithError("invoke failed");
        return;
    }
    LaunchTotals totals;
    for (auto _ : state) {
        bool answered = run_to_answer(&state, {program(), "invoke", "get_app_data_path"}, env, totals);
        state.ResumeTiming();
        if (!answered) {
            state.SkipWithError("invoke failed");
            return;
        }
    }
    totals.report(state);
    fs::remove_all(home);
}

void Launch_Sqlite3(benchmark::State& state)
{
    if (!fs::exists(kSqlite3)) {
        state.SkipWithError("no sqlite3 program");
        return;
    }
    int run = 0;
    LaunchTotals totals;
    for (auto _ : state) {
        state.PauseTiming();
        auto home = fresh_folder(run++);
        state.ResumeTiming();
        bool answered = run_to_answer(&state, {kSqlite3, (home / "floor.db").string(), "select 1"}, {}, totals);
        fs::remove_all(home);
        state.ResumeTiming();
        if (!answered) {
            state.SkipWithError("sqlite3 failed");
            return;
        }
    }
    totals.report(state);
}

// A launch of this program, of another build (OSTREL_BENCH_BASELINE, when set) and of
// `sqlite3 <database> 'select 1'`, in turns, each as a script sees it: the whole process, from fork
// to its end, on a data folder (and a database file) an earlier launch made. The medians of each and
// of the two programs' ratios to sqlite3, pair by pair (the goal: at most 3), so that a build before
// and after a change is compared at the same load.
void Launch_InTurns(benchmark::State& state)
{
    if (!fs::exists(kSqlite3)) {
        state.SkipWithError("no sqlite3 program");
        return;
    }
    const char* baseline_variable = std::getenv("OSTREL_BENCH_BASELINE");
    const std::string baseline = baseline_variable && *baseline_variable ? baseline_variable : "";
    const auto env_of = [](const fs::path& home) {
        return std::vector<std::pair<std::string, std::string>>{
            {"OSTREL_DATA_DIR", (home / "data").string()}, {"OSTREL_CONFIG_DIR", (home / "config").string()}, {"OSTREL_LOG", "error"}};
    };
    const fs::path our_home = fresh_folder(-5);
    const fs::path their_home = fresh_folder(-6);
    const fs::path floor_home = fresh_folder(-7);
    const std::string floor_db = (floor_home / "floor.db").string();
    LaunchTotals first;
    if (!run_to_answer(nullptr, {program(), "invoke", "get_app_data_path"}, env_of(our_home), first) ||
        (!baseline.empty() && !run_to_answer(nullptr, {baseline, "invoke", "get_app_data_path"}, env_of(their_home), first)) ||
        !run_to_answer(nullptr, {kSqlite3, floor_db, "create table t(x); select 1"}, {}, first)) {
        state.SkipWithError("a first launch failed");
        return;
    }
    std::vector<double> ours;
    std::vector<double> theirs;
    std::vector<double> floors;
    for (auto _ : state) {
        const auto launch = [](const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env) {
            LaunchTotals totals;
            return run_to_answer(nullptr, argv, env, totals) ? totals.to_exit_ms : -1.0;
        };
        ours.push_back(launch({program(), "invoke", "get_app_data_path"}, env_of(our_home)));
        if (!baseline.empty())
            theirs.push_back(launch({baseline, "invoke", "get_app_data_path"}, env_of(their_home)));
        floors.push_back(launch({kSqlite3, floor_db, "select 1"}, {}));
        if (ours.back() < 0 || floors.back() < 0 || (!theirs.empty() && theirs.back() < 0)) {
            state.SkipWithError("a launch failed");
            return;
        }
    }
    fs::remove_all(our_home);
    fs::remove_all(their_home);
    fs::remove_all(floor_home);
    count_launches_in_turns(state, ours, theirs, floors);
}

using Environment = std::vector<std::pair<std::string, std::string>>;

Environment environment_of(const fs::path& home, const char* log_level = "error")
{
    return {{"OSTREL_DATA_DIR", (home / "data").string()},
            {"OSTREL_CONFIG_DIR", (home / "config").string()},
            {"OSTREL_LOG", log_level}};
}

void write_text(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// A launch that answers after every service has started.
const std::vector<std::string> kAfterStartUp = {"invoke", "get_ostrels_ui_settings"};

std::vector<std::string> after_start_up()
{
    std::vector<std::string> argv = {program()};
    argv.insert(argv.end(), kAfterStartUp.begin(), kAfterStartUp.end());
    return argv;
}

void Launch_InvokeWithRoot(benchmark::State& state)
{
    const auto notes = static_cast<std::size_t>(state.range(0));
    const fs::path root = generated_workspace(notes);
    auto with_root = fresh_folder(-2);
    auto empty = fresh_folder(-3);
    write_text(with_root / "data" / "settings.yaml", "workspaces:\n  roots:\n    - path: \"" + root.string() +
                                                         "\"\n      indexing: false\n");
    LaunchTotals first;
    if (!run_to_answer(nullptr, after_start_up(), environment_of(with_root), first) ||
        !run_to_answer(nullptr, after_start_up(), environment_of(empty), first)) {
        state.SkipWithError("invoke failed");
        return;
    }
    LaunchTotals rooted;
    LaunchTotals bare;
    for (auto _ : state) {
        bool answered = run_to_answer(&state, after_start_up(), environment_of(with_root), rooted);
        answered = run_to_answer(nullptr, after_start_up(), environment_of(empty), bare) && answered;
        state.ResumeTiming();
        if (!answered) {
            state.SkipWithError("invoke failed");
            return;
        }
    }
    const double runs = static_cast<double>(rooted.runs);
    state.counters["with_root_ms"] = rooted.to_exit_ms / runs;
    state.counters["empty_ms"] = bare.to_exit_ms / runs;
    state.counters["ratio"] = rooted.to_exit_ms / bare.to_exit_ms;
    state.counters["cpu_ms"] = rooted.cpu_ms / runs;
    state.counters["empty_cpu_ms"] = bare.cpu_ms / runs;
    state.counters["notes"] = static_cast<double>(notes);
    fs::remove_all(with_root);
    fs::remove_all(empty);
}

// The times of every "integrity verified OK in <ms> ms" of the log in `data`, in order.
std::vector<double> logged_checks_ms(const fs::path& data)
{
    std::ifstream log(data / "ostrel.log");
    std::string line;
    std::vector<double> found;
    const std::string marker = "integrity verified OK in ";
    while (std::getline(log, line))
        if (auto at = line.find(marker); at != std::string::npos)
            found.push_back(std::atof(line.c_str() + at + marker.size()));
    return found;
}

// The last check of the log in `data`, or -1.
double logged_check_ms(const fs::path& data)
{
    const std::vector<double> checks = logged_checks_ms(data);
    return checks.empty() ? -1 : checks.back();
}

double timed_run_ms(const std::vector<std::string>& argv, const Environment& env, LaunchTotals& totals)
{
    const auto start = std::chrono::steady_clock::now();
    if (!run_to_answer(nullptr, argv, env, totals))
        return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void Launch_InvokeIndexed(benchmark::State& state)
{
    const FixtureSize size{"launch-10k", 10'000, 40'000, false};
    const fs::path fixture = current_version_fixture(size);
    auto home = fresh_folder(-4);
    fs::create_directories(home / "data");
    copy_database(fixture, home / "data" / "ostrel.db");
    const Environment env = environment_of(home, "info");
    LaunchTotals first;
    if (!run_to_answer(nullptr, after_start_up(), env, first)) {
        state.SkipWithError("invoke failed");
        return;
    }
    LaunchTotals launches;
    LaunchTotals sqlite3_checks;
    LaunchTotals floors;
    double check_ms = 0;
    double sqlite3_check_ms = 0;
    double floor_ms = 0;
    const bool with_sqlite3 = fs::exists(kSqlite3);
    for (auto _ : state) {
        const std::size_t checks_before = logged_checks_ms(home / "data").size();
        bool answered = run_to_answer(&state, after_start_up(), env, launches);
        // The launch's own check, when it made one.
        const std::vector<double> checks = logged_checks_ms(home / "data");
        for (std::size_t check_idx = checks_before; check_idx < checks.size(); ++check_idx)
            check_ms += checks[check_idx];
        if (with_sqlite3) {
            sqlite3_check_ms += timed_run_ms({kSqlite3, (home / "data" / "ostrel.db").string(), "PRAGMA integrity_check"}, {},
                                             sqlite3_checks);
            floor_ms += timed_run_ms({kSqlite3, (home / "floor.db").string(), "select 1"}, {}, floors);
        }
        state.ResumeTiming();
        if (!answered) {
            state.SkipWithError("invoke failed");
            return;
        }
    }
    const double runs = static_cast<double>(launches.runs);
    state.counters["launch_ms"] = launches.answer_ms / runs;
    state.counters["check_ms"] = check_ms / runs;
    state.counters["without_check_ms"] = (launches.answer_ms - check_ms) / runs;
    state.counters["goal_without_check_ms"] = 150;
    state.counters["sqlite3_check_ms"] = with_sqlite3 ? sqlite3_check_ms / runs : 0;
    state.counters["floor_ms"] = with_sqlite3 ? floor_ms / runs : 0;
    state.counters["file_mb"] = static_cast<double>(fs::file_size(home / "data" / "ostrel.db")) / (1024.0 * 1024.0);
    fs::remove_all(home);
}

// The statements of get_database_stats (database/database_stats.cpp), for sqlite3.
constexpr const char* kStatsStatements =
    "SELECT COUNT(*) FROM document_index; SELECT COUNT(*) FROM chunks; SELECT COUNT(*) FROM chunk_embeddings;"
    " SELECT COUNT(*) FROM chat_messages; PRAGMA page_count; PRAGMA page_size;";

void Launch_OpensTheDatabase(benchmark::State& state)
{
    if (!fs::exists(kSqlite3)) {
        state.SkipWithError("no sqlite3 program");
        return;
    }
    const auto notes = static_cast<std::size_t>(state.range(0));
    const FixtureSize size{"launch-" + std::to_string(notes / 1000) + "k", notes, 2 * notes, true};
    const fs::path fixture = current_version_fixture(size);
    const char* baseline_variable = std::getenv("OSTREL_BENCH_BASELINE");
    const std::string baseline = baseline_variable && *baseline_variable ? baseline_variable : "";
    const fs::path our_home = fresh_folder(-8);
    const fs::path their_home = fresh_folder(-9);
    const fs::path floor_db = fresh_folder(-10) / "ostrel.db";
    for (const fs::path& home : {our_home, their_home}) {
        fs::create_directories(home / "data");
        copy_database(fixture, home / "data" / "ostrel.db");
    }
    copy_database(fixture, floor_db);
    const auto stats_of = [](const std::string& build) { return std::vector<std::string>{build, "invoke", "get_database_stats"}; };
    LaunchTotals first;
    if (!run_to_answer(nullptr, stats_of(program()), environment_of(our_home, "info"), first) ||
        (!baseline.empty() && !run_to_answer(nullptr, stats_of(baseline), environment_of(their_home), first))) {
        state.SkipWithError("a first launch failed");
        return;
    }
    const double check_ms = logged_check_ms(our_home / "data");
    LaunchTotals sqlite3_check;
    const double sqlite3_check_ms = timed_run_ms({kSqlite3, floor_db.string(), "PRAGMA integrity_check"}, {}, sqlite3_check);
    std::vector<double> ours;
    std::vector<double> theirs;
    std::vector<double> floors;
    for (auto _ : state) {
        const auto launch = [](const std::vector<std::string>& argv, const Environment& env) {
            LaunchTotals totals;
            return run_to_answer(nullptr, argv, env, totals) ? totals.to_exit_ms : -1.0;
        };
        ours.push_back(launch(stats_of(program()), environment_of(our_home)));
        if (!baseline.empty())
            theirs.push_back(launch(stats_of(baseline), environment_of(their_home)));
        floors.push_back(launch({kSqlite3, floor_db.string(), kStatsStatements}, {}));
        if (ours.back() < 0 || floors.back() < 0 || (!theirs.empty() && theirs.back() < 0)) {
            state.SkipWithError("a launch failed");
            return;
        }
    }
    count_launches_in_turns(state, ours, theirs, floors);
    state.counters["check_ms"] = check_ms;
    state.counters["sqlite3_check_ms"] = sqlite3_check_ms;
    state.counters["file_mb"] = static_cast<double>(fs::file_size(floor_db)) / (1024.0 * 1024.0);
    fs::remove_all(our_home);
    fs::remove_all(their_home);
    fs::remove_all(floor_db.parent_path());
}

BENCHMARK(Launch_Invoke)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Launch_InvokeAgain)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Launch_Sqlite3)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Launch_InTurns)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Launch_InvokeWithRoot)->Arg(1000)->Arg(10000)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Launch_InvokeIndexed)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Launch_OpensTheDatabase)->Arg(10000)->Arg(50000)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace ostrel::bench

// `ostrel invoke` stopped by a signal while its command runs (an import whose conversion stalls,
// the test flavour's hook) ends its own way, its conversion stopped, and exits with 128 and the
// signal's number, as a shell reports a command the signal ended: a script never takes the
// stopped command for done.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "shell/test_hooks.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// Whether `parent` has a child; the kernel lists each thread's children apart.
bool has_children(pid_t parent)
{
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(parent) + "/task", error)) {
        std::ifstream children(task.path() / "children");
        pid_t child = 0;
        if (children >> child)
            return true;
    }
    return false;
}

// Kills and reaps the program unless the test has reaped it.
struct Reaper {
    pid_t pid;
    bool reaped = false;
    ~Reaper()
    {
        if (!reaped) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

TEST(InvokeSignalsTest, AStoppedInvokeExitsAsTheSignalEndedIt)
{
    struct Case {
        int signal_number;
        int exit_status;
    };
    const Case cases[] = {{SIGTERM, 143}, {SIGINT, 130}};
    for (const Case& test_case : cases) {
        SCOPED_TRACE(strsignal(test_case.signal_number));
        testing::TempDir home;
        const fs::path source = home.write("stall-me.html", "<p>x</p>");
        const std::string program = testing::ostrel_binary();
        const std::string arguments = nlohmann::json{{"path", source.string()}}.dump();
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::setenv("OSTREL_DATA_DIR", (home.path() / "data").c_str(), 1);
            ::setenv("OSTREL_CONFIG_DIR", (home.path() / "config").c_str(), 1);
            ::setenv(kConversionStallVariable, "stall-me", 1);
            ::setenv(kConversionStallLimitVariable, "3600000", 1);
            ::execl(program.c_str(), program.c_str(), "invoke", "convert_for_import", arguments.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        Reaper reaper{pid};
        // The command runs once its conversion child does; the bound only ends a hang.
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!has_children(pid) && std::chrono::steady_clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(has_children(pid)) << "the import never started its conversion";
        ::kill(pid, test_case.signal_number);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        reaper.reaped = true;
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0)
                                       << " instead of exiting";
        EXPECT_EQ(WEXITSTATUS(status), test_case.exit_status);
    }
}

} // namespace
} // namespace ostrel

// The session-restore marker: its three operations on a real folder, and across the ends of a real
// program: a kill leaves the marker, a normal end removes it.

#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include "app/session_restore.hpp"
#include "support/bridge_session.hpp"
#include "support/child_process.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

using testing::BackgroundProcess;
using testing::TempDir;

// Asking also clears: after a begin the first question answers true and removes the marker, the
// next one answers false. The log is captured from the start, so the last check covers all the
// calls and not just the final clear.
TEST(SessionRestoreTest, TheMarkerAnswersTrueOnceAfterABegin)
{
    TempDir data;
    testing::LogCapture log;
    auto marker = data / "restore-pending";

    EXPECT_FALSE(check_and_clear_restore_marker(data.path()));
    EXPECT_FALSE(std::filesystem::exists(marker)) << "asking creates nothing";

    set_restore_marker(data.path());
    set_restore_marker(data.path());
    EXPECT_EQ(testing::read_text(marker), "1") << "two begins leave one marker holding 1";
    EXPECT_TRUE(check_and_clear_restore_marker(data.path()));
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_FALSE(check_and_clear_restore_marker(data.path()));

    clear_restore_marker(data.path());
    EXPECT_TRUE(log.lines().empty()) << "clearing a missing marker logs nothing";
}

// The marker's presence is the signal, not its content. When the file system refuses, the
// functions log a warning and carry on.
TEST(SessionRestoreTest, AnyEntryCountsAndFailuresAreLoggedNotReported)
{
    TempDir data;
    data.write("restore-pending", "");
    EXPECT_TRUE(check_and_clear_restore_marker(data.path())) << "an empty file counts as present";

    // The check above removed the empty file, so the name is free for a folder. A folder with
    // something inside can neither be removed as a single entry nor overwritten as a file, which
    // makes both steps of set_restore_marker fail and gives the two messages below.
    std::filesystem::create_directories(data / "restore-pending/inside");
    testing::LogCapture log;
    set_restore_marker(data.path());
    EXPECT_TRUE(log.contains("ostrel_lib::commands::session_restore: Could not remove the restore marker: "));
    EXPECT_TRUE(log.contains("ostrel_lib::commands::session_restore: Could not write the restore marker: "));
    EXPECT_TRUE(check_and_clear_restore_marker(data.path())) << "what cannot be removed stays present";
}

struct Bridge {
    int port = 0;
    std::string token;

    // Returns the string "failed" when there is no answer or the status is not 200. It equals none
    // of the values true, false and null that the test expects, so a broken call shows up as a
    // failed comparison.
    nlohmann::json call(const std::string& command) const
    {
        httplib::Client client("127.0.0.1", port);
        auto answer = client.Post("/ipc/" + command, {{"x-ostrel-token", token}}, "{}", "application/json");
        if (!answer || answer->status != 200)
            return "failed";
        return nlohmann::json::parse(answer->body);
    }
};

// Waits for the printed address, which tells that the server is up, and then opens a session.
// Empty if no address appears within 20 seconds.
std::optional<Bridge> connect(BackgroundProcess& program)
{
    auto address = program.wait_for_output("http://127.0.0.1:", std::chrono::seconds(20));
    if (!address)
        return std::nullopt;
    return Bridge{testing::bridge_port(*address), testing::open_bridge_session(*address)};
}

// Runs two servers one after the other on the same data folder. Each has its own block, so the
// first process object is gone before the second program starts.
TEST(SessionRestoreProgramTest, AKillLeavesTheMarkerAndANormalEndRemovesIt)
{
    TempDir home;
    std::map<std::string, std::string> env = {{"OSTREL_DATA_DIR", (home / "data").string()},
                                              {"OSTREL_CONFIG_DIR", (home / "config").string()}};
    auto marker = home / "data/restore-pending";
    {
        BackgroundProcess program({testing::ostrel_binary(), "serve", "--port", "0"}, env);
        auto bridge = connect(program);
        ASSERT_TRUE(bridge) << program.stderr_text();
        EXPECT_EQ(bridge->call("session_restore_was_interrupted"), false);
        EXPECT_EQ(bridge->call("session_restore_begin"), nullptr);
        EXPECT_EQ(testing::read_text(marker), "1");
        // SIGKILL cannot be caught, so the program has no chance to remove its marker. stop()
        // reports an end by signal as 128 plus its number, here 128 + 9 = 137.
        EXPECT_EQ(program.stop(SIGKILL), 128 + SIGKILL);
    }
    EXPECT_TRUE(std::filesystem::exists(marker)) << "a killed run leaves its marker";
    {
        BackgroundProcess program({testing::ostrel_binary(), "serve", "--port", "0"}, env);
        auto bridge = connect(program);
        ASSERT_TRUE(bridge) << program.stderr_text();
        EXPECT_EQ(bridge->call("session_restore_was_interrupted"), true) << "the killed instance's socket is no obstacle";
        // The first question already cleared the marker left by the killed run.
        EXPECT_EQ(bridge->call("session_restore_was_interrupted"), false);
        // Sets the marker again, so that the normal end below has something to remove.
        EXPECT_EQ(bridge->call("session_restore_begin"), nullptr);
        EXPECT_TRUE(std::filesystem::exists(marker));
        EXPECT_EQ(program.stop(SIGTERM), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(marker)) << "a normal end removes the marker";

    auto answer = testing::invoke(home.path().string(), "session_restore_was_interrupted", nlohmann::json::object());
    EXPECT_EQ(answer.out, "false\n") << answer.err;

    // Ending a restore that was never begun is no error: with no marker present the command still
    // answers null.
    answer = testing::invoke(home.path().string(), "session_restore_end", nlohmann::json::object());
    EXPECT_EQ(answer.out, "null\n") << answer.err;
}

} // namespace
} // namespace ostrel

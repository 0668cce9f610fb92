// The child-process layer with real programs (/bin/sh and friends): output lines of both streams,
// the end with its code or signal, exec failures as errors, the child's own process group, the
// descriptors it may not inherit, and the kill of a group.

#include "platform/child_process.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/process_table.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::platform {
namespace {

// Collects a child's events until its end.
class Recorder {
public:
    ChildEventHandler handler()
    {
        return [this](const ChildEvent& event) {
            std::lock_guard lock(m_mutex);
            m_events.push_back(event);
            if (event.kind == ChildEvent::Kind::Terminated)
                m_ended.notify_all();
        };
    }

    // The events once the child ended (fails the test after 10 s).
    std::vector<ChildEvent> wait_for_end()
    {
        std::unique_lock lock(m_mutex);
        bool ended = m_ended.wait_for(lock, std::chrono::seconds(10), [this] {
            return !m_events.empty() && m_events.back().kind == ChildEvent::Kind::Terminated;
        });
        EXPECT_TRUE(ended) << "the child did not end";
        return m_events;
    }

    // Whether the end has been handled already, without waiting.
    bool ended()
    {
        std::lock_guard lock(m_mutex);
        return !m_events.empty() && m_events.back().kind == ChildEvent::Kind::Terminated;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    std::vector<ChildEvent> m_events;
};

std::shared_ptr<ChildProcess> spawn_shell(const std::string& script, Recorder& recorder,
                                          std::vector<std::string> environment = current_environment())
{
    auto child = spawn_child({"/bin/sh", {"-c", script}, std::move(environment)}, recorder.handler());
    EXPECT_TRUE(child.has_value()) << (child ? "" : child.error().message());
    return child ? *child : nullptr;
}

std::vector<std::string> lines_of(const std::vector<ChildEvent>& events, ChildStream stream)
{
    std::vector<std::string> lines;
    for (const auto& event : events)
        if (event.kind == ChildEvent::Kind::Output && event.stream == stream)
            lines.push_back(event.text);
    return lines;
}

TEST(ChildProcess, ReportsTheLinesOfBothStreamsThenTheExitCode)
{
    Recorder recorder;
    auto child = spawn_shell("echo one; echo two >&2; printf 'three\\nlast without end'; exit 7", recorder);
    ASSERT_TRUE(child);
    auto events = recorder.wait_for_end();
    EXPECT_EQ(lines_of(events, ChildStream::Stdout), (std::vector<std::string>{"one", "three", "last without end"}));
    EXPECT_EQ(lines_of(events, ChildStream::Stderr), (std::vector<std::string>{"two"}));
    ASSERT_EQ(events.back().kind, ChildEvent::Kind::Terminated);
    EXPECT_EQ(events.back().code, 7);
    EXPECT_EQ(events.back().signal, std::nullopt);
    EXPECT_TRUE(child->has_ended());
}

TEST(ChildProcess, AnExecFailureIsAnErrorAndLeavesNothingRunning)
{
    Recorder recorder;
    auto missing = spawn_child({"/nonexistent/llama-server", {}, {}}, recorder.handler());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "No such file or directory (os error 2)");

    testing::TempDir folder;
    auto not_executable = folder.write("llama-server", "plain text");
    auto refused = spawn_child({not_executable, {}, {}}, recorder.handler());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "Permission denied (os error 13)");
}

TEST(ChildProcess, TheChildGetsExactlyTheGivenEnvironmentAndNoneOfOurDescriptors)
{
    // A descriptor of ours opened without close-on-exec must not reach the child.
    int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    Recorder recorder;
    auto child = spawn_shell("echo \"[$ONLY]\" \"[$HOME]\"; ls /proc/self/fd | wc -l; [ -e /proc/self/fd/" +
                                 std::to_string(leaked) + " ] && echo leaked; read line; echo \"stdin:$?\"",
                             recorder, {"ONLY=this", "PATH=/usr/bin:/bin"});
    ::close(leaked);
    ASSERT_TRUE(child);
    auto out = lines_of(recorder.wait_for_end(), ChildStream::Stdout);
    ASSERT_EQ(out.size(), 3U);
    EXPECT_EQ(out[0], "[this] []");
    // stdin, stdout, stderr and the one `ls` opens to list them.
    EXPECT_EQ(out[1], "4");
    EXPECT_EQ(out[2], "stdin:1"); // standard input is /dev/null: read meets its end at once
}

TEST(ChildProcess, KillEndsTheChildsWholeProcessGroup)
{
    Recorder recorder;
    // The shell starts a grandchild in the background; both are in the child's group.
    auto child = spawn_shell("sleep 60 & echo $!; wait", recorder);
    ASSERT_TRUE(child);
    EXPECT_EQ(getpgid(child->pid()), child->pid());

    std::optional<pid_t> grandchild;
    for (int attempt = 0; attempt < 200 && !grandchild; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (auto info = read_process(child->pid()); info)
            for (const auto& entry : std::filesystem::directory_iterator("/proc"))
                if (auto pid = std::atoi(entry.path().filename().c_str()); pid > 0)
                    if (auto other = read_process(pid); other && other->parent_pid == child->pid())
                        grandchild = pid;
    }
    ASSERT_TRUE(grandchild);
    EXPECT_EQ(getpgid(*grandchild), child->pid());

    ASSERT_TRUE(child->kill());
    auto events = recorder.wait_for_end();
    EXPECT_EQ(events.back().signal, SIGKILL);
    for (int attempt = 0; attempt < 200 && read_process(*grandchild); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(read_process(*grandchild)) << "the grandchild outlived the kill of the group";
    // A kill after the end signals nothing and succeeds.
    EXPECT_TRUE(child->kill());
}

TEST(ChildProcess, KillAllChildrenEndsEveryRunningChildAndWaitsForItsEnd)
{
    Recorder first, second;
    auto a = spawn_shell("sleep 60", first);
    auto b = spawn_shell("sleep 60", second);
    ASSERT_TRUE(a && b);
    kill_all_children();
    // On its return the last events have been handled: no handler runs on into the program's end.
    EXPECT_TRUE(first.ended());
    EXPECT_TRUE(second.ended());
    EXPECT_EQ(first.wait_for_end().back().signal, SIGKILL);
    EXPECT_EQ(second.wait_for_end().back().signal, SIGKILL);
}

} // namespace
} // namespace ostrel::platform

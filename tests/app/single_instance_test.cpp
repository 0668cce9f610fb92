// The single-instance claim in-process: one instance per data folder, launches handed over whole,
// and a socket folder that another user could reach is never used.

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <optional>

#include <gtest/gtest.h>

#include "app/single_instance.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

using testing::TempDir;

// Points XDG_RUNTIME_DIR at a folder of the test for its lifetime.
class RuntimeDirOverride {
public:
    explicit RuntimeDirOverride(const std::filesystem::path& folder)
    {
        // The old value is copied before setenv runs, because setenv may invalidate the pointer
        // that getenv returned.
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            m_old = old;
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    ~RuntimeDirOverride()
    {
        if (m_old)
            ::setenv("XDG_RUNTIME_DIR", m_old->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }

private:
    // Empty when the variable was not set, so that the destructor unsets it again instead of
    // leaving an empty value.
    std::optional<std::string> m_old;
};

TEST(SingleInstanceTest, ASecondClaimHandsItsLaunchToTheFirst)
{
    // Locals are destroyed in reverse order, so the claims end first, then the variable gets its
    // old value back, and the runtime folder's object goes last.
    TempDir runtime;
    RuntimeDirOverride override_runtime(runtime.path());
    TempDir data;

    auto first = claim_single_instance(data.path(), {});
    ASSERT_TRUE(first) << first.error().message();
    ASSERT_TRUE(first->instance);
    std::promise<LaunchHandover> received;
    first->instance->start([&received](LaunchHandover launch) { received.set_value(std::move(launch)); });

    struct stat status {};
    // The claim created this folder. The mask drops the file type bits, which stat reports in the
    // same field.
    ASSERT_EQ(::stat((runtime / "ostrel").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u) << "only this user may enter the socket folder";

    LaunchHandover launch;
    // \xe9 is a single byte that is not valid UTF-8 on its own. The empty argument shows that the
    // handover neither drops nor merges arguments.
    launch.arguments = {"/usr/bin/ostrel", "notes.md", std::string("caf\xe9.md"), "", "--flag"};
    launch.working_dir = "/home/u/work dir";
    auto second = claim_single_instance(data.path() / "", launch);
    ASSERT_TRUE(second) << second.error().message();
    EXPECT_TRUE(second->handed_over) << "the same folder written with a trailing slash is the same instance";
    EXPECT_FALSE(second->instance);

    // The future may be taken after the handover has arrived, as the promise keeps the value. The
    // limit below turns a lost handover into a failure instead of a hang.
    auto future = received.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    auto got = future.get();
    EXPECT_EQ(got.arguments, launch.arguments) << "bytes that are not UTF-8 and empty arguments arrive unchanged";
    EXPECT_EQ(got.working_dir, launch.working_dir);

    // The runtime folder is still the same, so only the data folder tells the two instances apart.
    TempDir other_data;
    auto other = claim_single_instance(other_data.path(), {});
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->instance) << "another data folder has an instance of its own";
}

TEST(SingleInstanceTest, AStoppedOrDeadInstanceLeavesTheClaimFree)
{
    TempDir runtime;
    RuntimeDirOverride override_runtime(runtime.path());
    TempDir data;
    auto first = claim_single_instance(data.path(), {});
    ASSERT_TRUE(first && first->instance);
    auto socket_path = first->instance->socket_path();
    // start was not called in this test, so the socket file comes from the claim itself.
    EXPECT_TRUE(std::filesystem::exists(socket_path));
    first->instance->stop();
    EXPECT_FALSE(std::filesystem::exists(socket_path)) << "a clean stop removes the socket";

    // A socket file left behind by an instance that was killed: the lock is free, so it is stale.
    std::filesystem::create_directories(socket_path.parent_path());
    { std::ofstream(socket_path) << "stale"; }
    auto again = claim_single_instance(data.path(), {});
    ASSERT_TRUE(again) << again.error().message();
    EXPECT_TRUE(again->instance);
}

TEST(SingleInstanceTest, AClaimHandedDownToARestartIsNeverTakenByALaunchInBetween)
{
    TempDir runtime;
    RuntimeDirOverride override_runtime(runtime.path());
    TempDir data;
    auto first = claim_single_instance(data.path(), {});
    ASSERT_TRUE(first && first->instance);
    first->instance->start([](LaunchHandover) {});
    auto socket_path = first->instance->socket_path();
    // The descriptor carries the claim over to the claim call further down. 0 to 2 are the
    // standard streams, so a usable one is at least 3.
    const int handed_down = first->instance->hand_down_claim();
    ASSERT_GE(handed_down, 3);
    EXPECT_FALSE(std::filesystem::exists(socket_path)) << "nothing listens while the program is replaced";

    // A launch while the program restarts waits for the restarted one rather than taking the claim.
    LaunchHandover launch;
    launch.arguments = {"/usr/bin/ostrel", "notes.md"};
    // The task reads launch by reference, so launch must stay unchanged until get returns. The
    // destructor of a future from std::async also waits for its task, even when an assertion
    // leaves the test early.
    auto in_between = std::async(std::launch::async, [&] { return claim_single_instance(data.path(), launch); });
    EXPECT_EQ(in_between.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);

    // A descriptor that is not the lock file is left alone and gives no claim.
    TempDir other_data;
    std::ofstream(other_data / "unrelated.txt") << "x";
    const int unrelated = ::open((other_data / "unrelated.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(unrelated, 0);
    auto elsewhere = claim_single_instance(other_data.path(), {}, unrelated);
    ASSERT_TRUE(elsewhere && elsewhere->instance);
    // F_GETFD gives -1 for a closed descriptor, so any other result shows that it is still open.
    EXPECT_NE(::fcntl(unrelated, F_GETFD), -1) << "a descriptor that is not the lock stays open";
    ::close(unrelated);

    auto restarted = claim_single_instance(data.path(), {}, handed_down);
    ASSERT_TRUE(restarted) << restarted.error().message();
    ASSERT_TRUE(restarted->instance) << "the restarted program holds the claim it was handed";
    EXPECT_EQ(::fcntl(handed_down, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC) << "no later exec passes the claim on";
    std::promise<LaunchHandover> received;
    // The get below blocks until the waiting launch has its result, so the instance that answers
    // it is started first.
    restarted->instance->start([&received](LaunchHandover got) { received.set_value(std::move(got)); });

    auto waited = in_between.get();
    ASSERT_TRUE(waited) << waited.error().message();
    EXPECT_TRUE(waited->handed_over);
    EXPECT_FALSE(waited->instance);
    auto future = received.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(future.get().arguments, launch.arguments);
}

TEST(SingleInstanceTest, AFolderOthersCouldReachIsNotUsed)
{
    TempDir runtime;
    RuntimeDirOverride override_runtime(runtime.path());
    // The mode is set by a separate chmod, because the mode from create_directories depends on the
    // process's umask.
    std::filesystem::create_directories(runtime / "ostrel");
    ::chmod((runtime / "ostrel").c_str(), 0755);
    auto folder = single_instance_folder();
    ASSERT_TRUE(folder) << "the temporary folder's private folder is the fallback";
    EXPECT_NE(*folder, runtime / "ostrel");
    struct stat status {};
    // lstat looks at the entry itself, so a link would not pass on the strength of its target's
    // owner and mode.
    ASSERT_EQ(::lstat(folder->c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, ::getuid());
    EXPECT_EQ(status.st_mode & 077, 0u);

    TempDir elsewhere;
    // The old folder has to go first, since a link cannot be created where an entry exists.
    std::filesystem::remove(runtime / "ostrel");
    std::filesystem::create_directory_symlink(elsewhere.path(), runtime / "ostrel");
    folder = single_instance_folder();
    ASSERT_TRUE(folder);
    EXPECT_NE(*folder, runtime / "ostrel") << "a link is never followed";
}

TEST(SingleInstanceTest, TheKeyNamesTheFolderNotItsSpelling)
{
    EXPECT_EQ(single_instance_key("/a/b/data"), single_instance_key("/a/b/./data/"));
    EXPECT_NE(single_instance_key("/a/b/data"), single_instance_key("/a/b/Data"));
    // The key is the 9 characters of the prefix and 16 more, 25 in all.
    EXPECT_EQ(single_instance_key("/a/b/data").size(), std::string("instance-").size() + 16);
}

} // namespace
} // namespace ostrel

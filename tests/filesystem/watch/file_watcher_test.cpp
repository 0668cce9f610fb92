/*
 * Drives a FileWatcher through a fake backend and a hand-moved clock, so that neither the kernel
 * nor real waiting is involved. The watcher's start hands a notification handler to the backend
 * factory; the tests keep that handler, call it to inject events or errors, then advance `now` and
 * collect. Log lines are part of what is checked, so a LogCapture has to exist before the step
 * whose message it should hold. The last tests cover both ways the channel can break: the sender
 * gone and the receiver gone.
 */
#include "filesystem/watch/file_watcher.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

using ::testing::ElementsAre;
using std::chrono::milliseconds;
using testing::LogCapture;
using testing::TempDir;

// A backend that records what it is asked and hands notifications to the watcher when told.
struct FakeBackendState {
    NotificationHandler handler;
    std::vector<std::filesystem::path> watched;
    std::vector<std::filesystem::path> unwatched;
    bool fail_watch = false;
    bool alive = false;
};

// The watcher owns the backend, so everything a test wants to read or steer lives in a state
// object that the test owns and the backend only refers to.
class FakeBackend final : public TreeWatcher {
public:
    explicit FakeBackend(FakeBackendState& state) : m_state(state) { m_state.alive = true; }
    ~FakeBackend() override { m_state.alive = false; }
    Result<void> watch(const std::filesystem::path& folder) override
    {
        // A refused folder is not recorded, so `watched` lists only folders whose watch succeeded.
        if (m_state.fail_watch)
            return fail("No space left on device (os error 28)");
        m_state.watched.push_back(folder);
        return ok();
    }
    Result<UnwatchOutcome> unwatch(const std::filesystem::path& folder) override
    {
        // The path must equal the one given to watch(); there is no normalizing. An unknown folder
        // is an outcome of its own, not an error.
        auto found = std::find(m_state.watched.begin(), m_state.watched.end(), folder);
        if (found == m_state.watched.end())
            return UnwatchOutcome::NotWatched;
        m_state.watched.erase(found);
        m_state.unwatched.push_back(folder);
        return UnwatchOutcome::Removed;
    }

private:
    FakeBackendState& m_state;
};

class FileWatcherTest : public ::testing::Test {
protected:
    // Returns null when the start fails, after recording the failure, so a test that expects
    // trouble should check the pointer before using it.
    std::shared_ptr<FileWatcher> start(const std::vector<std::filesystem::path>& roots)
    {
        FileWatcher::Options options;
        // The handler is stored before the backend is made, which lets send() work as soon as
        // start() has returned.
        options.backend = [this](NotificationHandler handler) -> Result<std::unique_ptr<TreeWatcher>> {
            backend.handler = std::move(handler);
            return std::unique_ptr<TreeWatcher>(std::make_unique<FakeBackend>(backend));
        };
        // Reads the member at each call, so `now += ...` in a test moves the watcher's time at
        // once.
        options.now = [this] { return now; };
        options.exists = [](const std::filesystem::path&) { return false; };
        auto watcher = FileWatcher::start(roots, std::move(options));
        EXPECT_TRUE(watcher) << watcher.error().message();
        return watcher ? *watcher : nullptr;
    }
    void send(WatchEventKind kind, std::vector<std::filesystem::path> paths)
    {
        // Calls the handler directly on the test's thread; the event is handed over by the time
        // send() returns, but its quiet time has not begun.
        backend.handler(WatchEvent{kind, std::move(paths)});
    }

    TempDir dir;
    // The options capture the fixture and the backend refers to this state. A test's watcher is a
    // local variable and is gone before these members are.
    FakeBackendState backend;
    FileWatcher::Clock::time_point now = FileWatcher::Clock::time_point() + std::chrono::hours(1);
};

TEST_F(FileWatcherTest, StartWatchesFoldersAndSkipsTheRest)
{
    dir.write("file.md", "x");
    std::filesystem::create_directories(dir / "root");
    LogCapture log;
    // A plain file and a missing path are skipped with the same message, and the folder after them
    // is still watched.
    auto watcher = start({dir / "file.md", dir / "missing", dir / "root"});
    ASSERT_TRUE(watcher);
    EXPECT_THAT(backend.watched, ElementsAre(dir / "root"));
    EXPECT_TRUE(log.contains("Skipping non-directory watch path: \"" + (dir / "file.md").string() + "\""));
    EXPECT_TRUE(log.contains("Skipping non-directory watch path: \"" + (dir / "missing").string() + "\""));
    EXPECT_TRUE(log.contains("File watcher watching \"" + (dir / "root").string() + "\""));
}

TEST_F(FileWatcherTest, ARootThatFailsDoesNotStopTheStart)
{
    std::filesystem::create_directories(dir / "root");
    backend.fail_watch = true;
    LogCapture log;
    auto watcher = start({dir / "root"});
    ASSERT_TRUE(watcher);
    EXPECT_TRUE(log.contains("Failed to watch \"" + (dir / "root").string() + "\": No space left on device (os error 28)"));

    // The same failure is only logged during the start but returned as an error when a single path
    // is added later.
    auto added = watcher->watch_path(dir / "root");
    ASSERT_FALSE(added);
    EXPECT_EQ(added.error().message(),
              "Failed to watch \"" + (dir / "root").string() + "\": No space left on device (os error 28)");
}

TEST(FileWatcherStart, ABackendThatCannotBeMadeFailsTheStart)
{
    FileWatcher::Options options;
    options.backend = [](NotificationHandler) -> Result<std::unique_ptr<TreeWatcher>> {
        return fail("Too many open files (os error 24)");
    };
    auto watcher = FileWatcher::start({}, std::move(options));
    ASSERT_FALSE(watcher);
    EXPECT_EQ(watcher.error().message(), "Failed to create file watcher: Too many open files (os error 24)");
}

TEST_F(FileWatcherTest, UnwatchOfAPathNeverWatchedSucceeds)
{
    auto watcher = start({});
    LogCapture log;
    // The skip message is expected at debug level, so the logger's threshold has to be lowered
    // first.
    log::get("ostrel_lib::filesystem::watcher")->set_level(spdlog::level::debug);
    EXPECT_TRUE(watcher->unwatch_path(dir / "never"));
    EXPECT_TRUE(log.contains("unwatch skipped — path was not registered: \"" + (dir / "never").string() + "\""));

    std::filesystem::create_directories(dir / "root");
    ASSERT_TRUE(watcher->watch_path(dir / "root"));
    EXPECT_TRUE(watcher->unwatch_path(dir / "root"));
    EXPECT_THAT(backend.unwatched, ElementsAre(dir / "root"));
    EXPECT_TRUE(log.contains("File watcher stopped watching \"" + (dir / "root").string() + "\""));
}

TEST_F(FileWatcherTest, ChangesSettleAfterTheQuietTimeCountedFromTheCollectThatSawThem)
{
    auto watcher = start({});
    send(WatchEventKind::CreateFile, {"/w/a.md"});
    send(WatchEventKind::ModifyData, {"/w/a.md"});
    // This first collect takes both events from the channel and starts their quiet time. It ends
    // exactly 500 ms later: nothing at 499, the change at 500. The write after the creation does
    // not alter the kind.
    EXPECT_TRUE(watcher->collect_settled_changes().empty());
    now += milliseconds(499);
    EXPECT_TRUE(watcher->collect_settled_changes().empty());
    now += milliseconds(1);
    EXPECT_THAT(watcher->collect_settled_changes(),
                ElementsAre(SettledChange{"/w/a.md", FileChangeType::Created, {}, std::nullopt}));
    // A released change is no longer pending and does not come again.
    EXPECT_TRUE(watcher->collect_settled_changes().empty());
}

TEST_F(FileWatcherTest, ErrorNotificationsAreLoggedAndSkipped)
{
    auto watcher = start({});
    LogCapture log;
    backend.handler(WatchError{"the inotify event queue overflowed; some changes were not seen"});
    send(WatchEventKind::RemoveFile, {"/w/a.md"});
    // Takes the error and the removal behind it in one pass. Without this collect the removal
    // would first be seen after the clock had moved, and its quiet time would start only then.
    watcher->collect_settled_changes();
    EXPECT_TRUE(log.contains("File watch error: the inotify event queue overflowed; some changes were not seen"));
    now += milliseconds(500);
    EXPECT_THAT(watcher->collect_settled_changes(),
                ElementsAre(SettledChange{"/w/a.md", FileChangeType::Deleted, {}, std::nullopt}));
}

TEST(FileWatcherChannel, ADisconnectedChannelIsLoggedAtEachCollectAndPendingChangesStillSettle)
{
    // The backend keeps the only sending end; dropping it disconnects the channel.
    NotificationHandler kept;
    auto now = FileWatcher::Clock::time_point() + std::chrono::hours(1);
    FileWatcher::Options options;
    options.backend = [&](NotificationHandler handler) -> Result<std::unique_ptr<TreeWatcher>> {
        kept = std::move(handler);
        // Drops nothing and keeps nothing: the handler stays in `kept`, outside the backend, so
        // the test decides when the channel loses its sender.
        struct NullBackend final : TreeWatcher {
            Result<void> watch(const std::filesystem::path&) override { return ok(); }
            Result<UnwatchOutcome> unwatch(const std::filesystem::path&) override { return UnwatchOutcome::NotWatched; }
        };
        return std::unique_ptr<TreeWatcher>(std::make_unique<NullBackend>());
    };
    options.now = [&] { return now; };
    auto watcher = *FileWatcher::start({}, std::move(options));
    kept(WatchEvent{WatchEventKind::CreateFile, {"/w/a.md"}});
    // The event above is already queued; only now does the channel disconnect.
    kept = nullptr;

    LogCapture log;
    // The queued event is still read, and its wait starts here, although the same collect also
    // finds the channel disconnected.
    EXPECT_TRUE(watcher->collect_settled_changes().empty());
    now += milliseconds(500);
    EXPECT_THAT(watcher->collect_settled_changes(),
                ElementsAre(SettledChange{"/w/a.md", FileChangeType::Created, {}, std::nullopt}));
    const auto lines = log.lines();
    // Two collects ran while the channel was disconnected, so the message appears twice, not just
    // once.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ostrel_lib::filesystem::watcher: File watcher channel disconnected"), 2);
}

TEST(FileWatcherChannel, SendingAfterTheWatcherIsGoneIsLogged)
{
    auto receiver = std::make_unique<NotificationReceiver>();
    NotificationSender sender = receiver->make_sender();
    // The sender outlives its receiver; forwarding must then end in a log line rather than in a
    // failure for the caller.
    receiver.reset();
    LogCapture log;
    forward_file_event(sender, WatchEvent{WatchEventKind::CreateFile, {"/w/a.md"}});
    EXPECT_TRUE(log.contains("Failed to send file event: sending on a closed channel"));
}

} // namespace
} // namespace ostrel

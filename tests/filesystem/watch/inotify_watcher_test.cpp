// The folder watcher on the real kernel: each test changes files in a temporary tree and polls
// the watcher until the expected settled changes arrive, with a generous limit, so a slow machine
// only makes them slower.

#include <chrono>
#include <fstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "filesystem/watch/file_watcher.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

using ::testing::Contains;
using ::testing::UnorderedElementsAre;
using testing::TempDir;

// Passed to collect_until as a deadline; a run where the changes arrive leaves the loop long
// before it.
constexpr auto kPatience = std::chrono::seconds(60); // bounds a hang only
constexpr auto kPoll = std::chrono::milliseconds(100);

// Turns a change into text relative to the root, so expectations do not depend on where the
// temporary tree lies. A path beside the root keeps its way up: other/loud.md next to the root
// reads "created ../other/loud.md".
std::string describe(const SettledChange& change, const std::filesystem::path& root)
{
    // The comparison is purely textual and never touches the disk, so it also works for a path
    // that has just been deleted or renamed away.
    auto relative = [&](const std::filesystem::path& path) { return path.lexically_relative(root).string(); };
    if (change.kind == FileChangeType::Moved)
        return "moved " + relative(change.from) + " -> " + relative(change.path);
    return std::string(change_type_name(change.kind)) + " " + relative(change.path);
}

// Creates the file when it is missing. The stream is a temporary, so the file is written and
// closed again before the function returns.
void append(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::app) << text;
}

// Each test gets its own tree, watcher and list of seen changes. The list keeps growing over all
// collect calls of a test, so a test with a second phase has to clear it in between.
class InotifyWatcherTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(root()); }
    // Starts watching the root; a test lays out its starting files first, so that only the
    // changes it makes afterwards are seen.
    void start()
    {
        auto started = start_file_watcher({root()});
        ASSERT_TRUE(started) << started.error().message();
        watcher = *started;
    }
    std::filesystem::path root() const { return dir / "root"; }

    // Collects until `done` holds for everything collected so far (or the patience runs out).
    std::vector<std::string> collect_until(const std::function<bool(const std::vector<std::string>&)>& done)
    {
        // The steady clock does not jump when the system time is set, so the limit stays a true
        // duration.
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            for (const SettledChange& change : watcher->collect_settled_changes())
                seen.push_back(describe(change, root()));
            // Asked after a whole batch was appended, so surplus changes of that batch stay in the
            // result and make an exact matcher fail.
            if (done(seen))
                break;
            std::this_thread::sleep_for(kPoll);
        }
        // When time runs out the partial list is still returned, and the test's matcher then
        // prints what did arrive.
        return seen;
    }
    std::vector<std::string> collect_until_count(std::size_t count)
    {
        // One batch can carry several changes, so the count may be overshot: waiting for 1 and
        // receiving 2 has to stop as well.
        return collect_until([count](const auto& changes) { return changes.size() >= count; });
    }
    // Collects until `marker` (a created file) has arrived, then a little longer for stragglers.
    std::vector<std::string> collect_through_marker(const std::string& marker)
    {
        collect_until([&](const auto& changes) {
            return std::find(changes.begin(), changes.end(), "created " + marker) != changes.end();
        });
        // A late duplicate or a change that should have been ignored gets time to settle here, and
        // the extra collection below brings it into the result.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        for (const SettledChange& change : watcher->collect_settled_changes())
            seen.push_back(describe(change, root()));
        return seen;
    }

    // Members are destroyed in reverse order, so the fixture lets go of its watcher before the
    // tree goes.
    TempDir dir;
    std::shared_ptr<FileWatcher> watcher;
    std::vector<std::string> seen;
};

TEST_F(InotifyWatcherTest, CreateAndWritesSettleOnceAsCreated)
{
    start();
    const auto file = root() / "new.md";
    // Three separate open, write and close rounds must come out as a single entry, with no
    // "modified" next to the "created".
    append(file, "one");
    append(file, "two");
    append(file, "three");
    EXPECT_THAT(collect_through_marker("new.md"), UnorderedElementsAre("created new.md"));
}

TEST_F(InotifyWatcherTest, WriteToAnExistingFileIsAModification)
{
    // Written before the watcher starts, so the later append is the first thing it sees of this
    // file.
    append(root() / "old.md", "x");
    start();
    append(root() / "old.md", "more");
    EXPECT_THAT(collect_until_count(1), UnorderedElementsAre("modified old.md"));
}

TEST_F(InotifyWatcherTest, RenameIsOneMoveKeyedByTheNewName)
{
    append(root() / "a.md", "x");
    start();
    std::filesystem::rename(root() / "a.md", root() / "b.md");
    EXPECT_THAT(collect_until_count(1), UnorderedElementsAre("moved a.md -> b.md"));
}

TEST_F(InotifyWatcherTest, MovedFolderKeepsBeingWatchedUnderItsNewName)
{
    std::filesystem::create_directories(root() / "old" / "inner");
    append(root() / "old" / "inner" / "a.md", "x");
    start();

    std::filesystem::rename(root() / "old", root() / "new");
    EXPECT_THAT(collect_until_count(1), UnorderedElementsAre("moved old -> new"));
    // Without this the old "moved" entry would count towards the two changes awaited below, and
    // the wait could end after only one of them.
    seen.clear();

    // The file lies two levels down, so a correct "new/inner" in the result shows that folders
    // below the renamed one got their new path too.
    append(root() / "new" / "inner" / "a.md", "more");
    append(root() / "new" / "inner" / "b.md", "b");
    EXPECT_THAT(collect_until_count(2), UnorderedElementsAre("modified new/inner/a.md", "created new/inner/b.md"));
}

TEST_F(InotifyWatcherTest, DeletionSettlesAsDeleted)
{
    append(root() / "gone.md", "x");
    start();
    std::filesystem::remove(root() / "gone.md");
    EXPECT_THAT(collect_until_count(1), UnorderedElementsAre("deleted gone.md"));
}

TEST_F(InotifyWatcherTest, IgnoredFoldersAndFilesProduceNothing)
{
    std::filesystem::create_directories(root() / "node_modules" / "pkg");
    std::filesystem::create_directories(root() / ".git" / "objects");
    start();
    append(root() / "node_modules" / "pkg" / "index.md", "x");
    append(root() / ".git" / "objects" / "ab.md", "x");
    append(root() / "notes.md.swp", "x");
    append(root() / "notes.md~", "x");
    // Written last: once it has been reported, the ignored writes before it have had their chance
    // to show up.
    append(root() / "marker.md", "x");
    EXPECT_THAT(collect_through_marker("marker.md"), UnorderedElementsAre("created marker.md"));
}

TEST_F(InotifyWatcherTest, NewFolderIsWatchedWithWhatItAlreadyHolds)
{
    start();
    std::filesystem::create_directories(root() / "a" / "b" / "c");
    auto has = [](const std::string& change) {
        // Captured by copy, because the parameter is gone by the time the returned predicate runs.
        return [change](const std::vector<std::string>& changes) {
            return std::find(changes.begin(), changes.end(), change) != changes.end();
        };
    };
    // Contains leaves open whether a/b and a/b/c are reported as well.
    ASSERT_THAT(collect_until(has("created a")), Contains("created a"));
    // The deepest folder existed before its parent's creation was even read; it is watched too.
    append(root() / "a" / "b" / "c" / "late.md", "x");
    EXPECT_THAT(collect_until(has("created a/b/c/late.md")), Contains("created a/b/c/late.md"));
}

TEST_F(InotifyWatcherTest, MovesAcrossTheTreesEdgeAreOneSided)
{
    std::filesystem::create_directories(dir / "outside" / "folder");
    append(dir / "outside" / "in.md", "x");
    append(dir / "outside" / "folder" / "x.md", "x");
    append(root() / "out.md", "x");
    start();

    std::filesystem::rename(root() / "out.md", dir / "outside" / "out.md");
    std::filesystem::rename(dir / "outside" / "in.md", root() / "in.md");
    std::filesystem::rename(dir / "outside" / "folder", root() / "folder");
    // Only one end of each rename lies in the watched tree, so it reads as a deletion or a
    // creation. The folder counts as one change; its x.md is not listed separately.
    EXPECT_THAT(collect_until_count(3), UnorderedElementsAre("deleted out.md", "created in.md", "created folder"));
    seen.clear();

    append(root() / "folder" / "x.md", "more");
    EXPECT_THAT(collect_until_count(1), UnorderedElementsAre("modified folder/x.md"));
}

TEST_F(InotifyWatcherTest, UnwatchedRootIsQuiet)
{
    start();
    ASSERT_TRUE(watcher->unwatch_path(root()));
    std::filesystem::create_directories(dir / "other");
    ASSERT_TRUE(watcher->watch_path(dir / "other"));
    // The quiet file is written before the loud one, so the loud one's arrival is a sign that the
    // quiet one was passed over.
    append(root() / "quiet.md", "x");
    append(dir / "other" / "loud.md", "x");
    const auto changes = collect_until_count(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_THAT(changes, UnorderedElementsAre("created ../other/loud.md"));
    EXPECT_TRUE(watcher->collect_settled_changes().empty());
}

} // namespace
} // namespace ostrel

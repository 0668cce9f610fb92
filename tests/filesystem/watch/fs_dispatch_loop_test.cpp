// The whole path of a change made on disk: the kernel's notice, the watcher, the start-up
// dispatch loop on the runtime and the dispatch, through a real application handle.

#include "filesystem/watch/fs_dispatch_loop.hpp"

#include <chrono>
#include <fstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "filesystem/document_id.hpp"
#include "filesystem/watch/dispatch_fixture.hpp"
#include "filesystem/watch/file_watcher.hpp"
#include "support/log_capture.hpp"
#include "util/text.hpp"

namespace ostrel {
namespace {

using testing::DispatchFixture;

TEST(FsDispatchLoop, AFileWrittenOnDiskReachesThePageAndTheIndex)
{
    DispatchFixture fixture;
    testing::LogCapture log;
    start_workspace_watcher(fixture.app(), fixture.config());
    ASSERT_TRUE(fixture.app().services().try_get<FileWatcher>());
    EXPECT_TRUE(log.contains("File watcher initialized for all workspace roots"));

    const auto path = fixture.root() / "typed.md";
    std::ofstream(path) << "# Typed in another editor\n";

    // The loop's first poll comes 2.5 s after its start; the limit only ends a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (fixture.sink().named("indexing:stats").empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));

    const auto changes = fixture.sink().named("fs:changes");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].payload, nlohmann::json::parse(R"([{"change_type":"created","path":")" +
                                                        display_path(path) + "\"}]"));
    const auto id = read_document_id_from_file(path);
    ASSERT_TRUE(id);
    EXPECT_EQ(fixture.count("SELECT COUNT(*) FROM indexing_queue WHERE document_id = '" + *id + "'"), 1);
}

TEST(FsDispatchLoop, WithoutRootsTheWatcherStartsEmpty)
{
    DispatchFixture fixture;
    fixture.set_roots({});
    testing::LogCapture log;
    start_workspace_watcher(fixture.app(), fixture.config());
    EXPECT_TRUE(fixture.app().services().try_get<FileWatcher>());
    EXPECT_TRUE(log.contains("No workspace roots — file watcher will start with empty set"));
}

} // namespace
} // namespace ostrel

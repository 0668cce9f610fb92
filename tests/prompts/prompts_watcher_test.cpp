// The watcher on a real folder: what counts as a change of prompts.yaml and what does not.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "prompts/prompts_watcher.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::prompts {
namespace {

using namespace std::chrono_literals;

// Whether the watcher reports a change within `wait`, asking every 20 ms.
bool change_within(PromptsWatcher& watcher, std::chrono::milliseconds wait)
{
    auto deadline = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < deadline) {
        if (watcher.wait_for_prompts_change())
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return watcher.wait_for_prompts_change();
}

TEST(PromptsWatcher, CountsCreationsChangesAndRenamesOntoTheFileOnly)
{
    testing::TempDir dir;
    auto path = dir / "prompts.yaml";
    auto started = PromptsWatcher::start(path);
    ASSERT_TRUE(started) << started.error().message();
    auto& watcher = **started;
    EXPECT_FALSE(watcher.wait_for_prompts_change()) << "nothing waiting answers at once";

    // Other files of the folder, an overlay write's temporary file among them, and a file in a
    // folder below (the watch is not recursive).
    dir.write("settings.yaml", "a: 1\n");
    dir.write("prompts.yaml.tmp", "prompts: {}\n");
    dir.write("models/prompts.yaml", "prompts: {}\n");
    dir.write("models/prompts.yaml", "prompts: {1: 2}\n");
    EXPECT_FALSE(change_within(watcher, 400ms));

    dir.write("prompts.yaml", "prompts: {}\n");
    EXPECT_TRUE(change_within(watcher, 60s));
    // Two writes before the next question give one answer.
    std::this_thread::sleep_for(300ms);
    watcher.wait_for_prompts_change();
    dir.write("prompts.yaml", "prompts: {a: 1}\n");
    dir.write("prompts.yaml", "prompts: {a: 2}\n");
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(change_within(watcher, 60s));
    EXPECT_FALSE(watcher.wait_for_prompts_change());

    std::filesystem::remove(path);
    EXPECT_FALSE(change_within(watcher, 400ms)) << "a removal is no change";

    ASSERT_EQ(std::rename((dir / "prompts.yaml.tmp").c_str(), path.c_str()), 0);
    EXPECT_TRUE(change_within(watcher, 60s)) << "a rename onto the file counts";
    ASSERT_EQ(std::rename(path.c_str(), (dir / "elsewhere.yaml").c_str()), 0);
    EXPECT_FALSE(change_within(watcher, 400ms)) << "a rename away is no change";
}

TEST(PromptsWatcher, APathWithoutAFolderIsNotWatched)
{
    auto started = PromptsWatcher::start("prompts.yaml");
    ASSERT_TRUE(started) << started.error().message();
    EXPECT_FALSE((*started)->wait_for_prompts_change());
}

TEST(PromptsWatcher, AMissingFolderFailsToStart)
{
    testing::TempDir dir;
    auto started = PromptsWatcher::start(dir / "gone" / "prompts.yaml");
    ASSERT_FALSE(started);
    EXPECT_TRUE(started.error().message().starts_with("Failed to watch prompts config: ")) << started.error().message();
}

} // namespace
} // namespace ostrel::prompts

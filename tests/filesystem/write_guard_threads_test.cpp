// The write guard used from many threads at once, as the main thread, the command workers and
// the blocking pool use it. Built twice: in the ordinary test program, and with ThreadSanitizer
// as test_filesystem_tsan, where any data race fails the run.

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "filesystem/file_read.hpp"
#include "filesystem/gesture_registry.hpp"
#include "filesystem/write_guard.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

TEST(WriteGuardThreads, ConcurrentGrantsChecksAndSavesStayConsistent)
{
    testing::TempDir dir;
    fs::create_directories(dir / "data");
    fs::create_directories(dir / "root");
    fs::create_directories(dir / "outside/folder");
    const fs::path data = fs::canonical(dir / "data");
    const fs::path root = fs::canonical(dir / "root");
    const fs::path outside = fs::canonical(dir / "outside");

    std::atomic<int> roots_read{0};
    WriteGuardConfig config;
    config.app_data_dir = data;
    config.workspace_roots = [&] {
        roots_read.fetch_add(1, std::memory_order_relaxed);
        return std::vector<std::string>{root.native()};
    };
    auto guard = load_write_guard(data / "gesture-opens.json", std::move(config));

    constexpr int kThreads = 8;
    constexpr int kRounds = 60;
    std::atomic<int> refusals_inside{0};
    std::atomic<int> allowed_protected{0};
    std::vector<std::thread> threads;
    for (int thread_idx = 0; thread_idx < kThreads; ++thread_idx) {
        threads.emplace_back([&, thread_idx] {
            for (int round = 0; round < kRounds; ++round) {
                // Paths shared between threads, so that records move entries around.
                const fs::path opened = outside / ("shared-" + std::to_string((round + thread_idx) % 12) + ".md");
                switch ((round + thread_idx) % 6) {
                case 0: guard->record_open_gesture(opened); break;
                case 1: guard->register_opened_file(opened); break;
                case 2: guard->grant_file(outside / ("granted-" + std::to_string(thread_idx) + ".md")); break;
                case 3: guard->grant_folder(outside / "folder"); break;
                case 4: {
                    std::vector<fs::path> dropped{outside / "folder", outside / ("dropped-" + std::to_string(round) + ".md")};
                    guard->grant_picked_paths(std::span<const fs::path>(dropped));
                    break;
                }
                default: (void)guard->is_read_allowed(opened); break;
                }
                if (!guard->check_write_allowed(root / ("doc-" + std::to_string(round) + ".md")))
                    refusals_inside.fetch_add(1);
                if (guard->is_write_allowed(data / "settings.yaml"))
                    allowed_protected.fetch_add(1);
                (void)guard->was_folder_picked(outside / "folder");
                (void)guard->gesture_entries();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(refusals_inside.load(), 0);
    EXPECT_EQ(allowed_protected.load(), 0);
    EXPECT_GT(roots_read.load(), 0);

    // Every file recorded by a gesture is writable, and the file on disk holds exactly the list
    // in memory: one whole state, without repeated paths.
    const std::vector<GestureEntry> entries = guard->gesture_entries();
    std::set<std::string> paths;
    for (const GestureEntry& entry : entries) {
        EXPECT_TRUE(paths.insert(entry.path).second) << entry.path;
        EXPECT_TRUE(guard->check_write_allowed(fs::path(entry.path))) << entry.path;
    }
    EXPECT_FALSE(entries.empty());
    EXPECT_LE(entries.size(), kMaxGestureEntries);
    auto text = read_file_bytes(guard->registry_file());
    ASSERT_TRUE(text);
    auto on_disk = parse_gesture_registry(*text);
    ASSERT_TRUE(on_disk) << on_disk.error().message();
    EXPECT_EQ(*on_disk, entries);
    EXPECT_TRUE(guard->check_write_allowed(outside / "folder/any.md"));
    EXPECT_TRUE(guard->was_folder_picked(outside / "folder"));

    // No temporary file of a save is left beside the registry.
    for (const auto& entry : fs::directory_iterator(data))
        EXPECT_EQ(entry.path().filename(), "gesture-opens.json");
}

} // namespace
} // namespace ostrel

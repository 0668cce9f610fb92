// The folder watcher of the whole program under churn: thousands of creations, renames (within
// and across folders, and of the same file again and again) and deletions in a watched, indexed
// root. Once the folder settles, no row of the index names a file that is gone.

#include <signal.h>

#include <fstream>
#include <random>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "support/database_probe.hpp"
#include "support/served_program.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using testing::ServedProgram;
using testing::TempDir;

// The rows whose file is gone, by path.
std::vector<std::string> rows_of_missing_files(Database& database)
{
    std::vector<std::string> missing;
    for (const std::string& path : testing::column(database, "SELECT file_path FROM document_index"))
        if (!fs::exists(path))
            missing.push_back(path);
    return missing;
}

TEST(WatcherChurnTest, NoRowStaysForAGoneFileOnceTheFolderSettles)
{
    TempDir home;
    const fs::path root = home / "ws";
    for (int folder = 0; folder < 4; ++folder)
        fs::create_directories(root / ("f" + std::to_string(folder)));
    fs::create_directories(home / "data");
    home.write("data/settings.yaml",
               "workspaces:\n  roots:\n    - path: \"" + root.string() + "\"\n      indexing: true\n");
    ServedProgram program(home.path());
    ASSERT_TRUE(program.ready()) << program.process().stderr_text();
    // The watcher's first collection comes a little after start-up.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));

    std::mt19937 random(21);
    std::vector<fs::path> present;
    int next_name = 0;
    auto fresh_path = [&] {
        return root / ("f" + std::to_string(random() % 4)) / ("n" + std::to_string(next_name++) + ".md");
    };
    constexpr int kOperations = 10000;
    for (int operation = 0; operation < kOperations; ++operation) {
        const unsigned choice = random() % 10;
        if (present.size() < 20 || choice < 4) {
            const fs::path file = fresh_path();
            std::ofstream(file) << "# Note " << operation << "\n\nSome words.\n";
            present.push_back(file);
        } else if (choice < 8) {
            const std::size_t index = random() % present.size();
            const fs::path to = fresh_path();
            std::error_code ignored;
            fs::rename(present[index], to, ignored);
            present[index] = to;
        } else {
            const std::size_t index = random() % present.size();
            std::error_code ignored;
            fs::remove(present[index], ignored);
            present.erase(present.begin() + static_cast<std::ptrdiff_t>(index));
        }
        // Now and then the folder rests long enough for some changes to settle mid-churn.
        if (operation % 2000 == 1999)
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }

    testing::require_vector_extension();
    auto database = testing::open_or_die(home / "data" / "ostrel.db");
    ASSERT_TRUE(database);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::vector<std::string> missing = rows_of_missing_files(*database);
    while (!missing.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        missing = rows_of_missing_files(*database);
    }
    EXPECT_TRUE(missing.empty()) << missing.size() << " rows name gone files, the first " << missing.front();
    EXPECT_GT(testing::scalar(*database, "SELECT COUNT(*) FROM document_index"), 0) << "the watcher indexed nothing";
    EXPECT_EQ(program.process().stop(SIGTERM), 0);
}

} // namespace
} // namespace ostrel

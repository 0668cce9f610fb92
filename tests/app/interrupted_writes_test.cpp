// The program killed again and again in the middle of document saves and settings writes: the
// next start leaves no temporary file of a dead writer behind, in the workspace or the data
// folder, and every file is whole. A user's own file of a similar name, and a file of a live
// process, stay.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "support/served_program.hpp"
#include "support/temp_dir.hpp"
#include "util/temporary_files.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using testing::ServedProgram;
using testing::TempDir;

// The names of the temporary files of our name form in `folder`.
std::vector<std::string> temporaries_in(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (parse_temporary_name(entry.path().filename().native()))
            names.push_back(entry.path().filename().string());
    return names;
}

// A version of the document: its number repeated, a few megabytes, so a save takes a while.
std::string version_text(int version)
{
    const std::string line = "version " + std::to_string(version) + "\n";
    std::string text;
    while (text.size() < 4 * 1024 * 1024)
        text += line;
    return text;
}

// The process id of a process that has ended.
pid_t dead_pid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(InterruptedWritesTest, TheNextStartLeavesNoDebrisAndEveryFileWhole)
{
    TempDir home;
    const fs::path workspace = home / "ws";
    fs::create_directories(workspace);
    fs::create_directories(home / "data");
    home.write("data/settings.yaml",
               "workspaces:\n  roots:\n    - path: \"" + workspace.string() + "\"\n      indexing: false\n");
    const fs::path document = workspace / "big.md";
    home.write("ws/big.md", version_text(0));

    std::mt19937 random(7);
    constexpr int kRuns = 20;
    for (int run = 0; run < kRuns; ++run) {
        ServedProgram program(home.path());
        ASSERT_TRUE(program.ready()) << program.process().stderr_text();
        std::atomic<bool> stop{false};
        // Saves of the document and of the settings, back to back, until the kill.
        std::thread saves([&, run] {
            for (int save = 0; !stop; ++save)
                program.call("save_document_file",
                             {{"filePath", document.string()}, {"content", version_text(run * 100 + save + 1)}});
        });
        std::thread settings([&] {
            for (int save = 0; !stop; ++save)
                program.call("update_ostrels_ui_shortcuts", {{"shortcuts", {{"summarize", "Mod-" + std::to_string(save)}}}});
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50 + random() % 250));
        program.process().stop(SIGKILL);
        stop = true;
        saves.join();
        settings.join();
    }

    // Debris of a writer that is gone, and two files that are not ours to remove.
    const std::string dead = ".big.md." + std::to_string(dead_pid()) + ".3.tmp";
    home.write("ws/" + dead, "left by a killed save");
    home.write("data/.settings.yaml." + std::to_string(dead_pid()) + ".9.tmp", "left by a killed settings save");
    const std::string live = ".big.md." + std::to_string(::getpid()) + ".1.tmp";
    home.write("ws/" + live, "a writer that is still at work");
    home.write("ws/.big.md.tmp", "the user's own file");

    ServedProgram next(home.path());
    ASSERT_TRUE(next.ready()) << next.process().stderr_text();
    // The data folder is swept before start-up goes on, the workspace soon after.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (temporaries_in(workspace).size() > 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(temporaries_in(workspace), std::vector<std::string>{live});
    EXPECT_TRUE(temporaries_in(home / "data").empty());
    EXPECT_TRUE(fs::exists(workspace / ".big.md.tmp"));

    // The document is one whole version; the settings read as they are, without any repair.
    const std::string text = testing::read_text(document);
    const std::string first = text.substr(0, text.find('\n') + 1);
    std::string expected;
    while (expected.size() < 4 * 1024 * 1024)
        expected += first;
    EXPECT_TRUE(text == expected) << "a torn document beginning with " << first;
    auto settings = next.call("get_ostrels_ui_settings", nlohmann::json::object());
    EXPECT_EQ(settings.status, 200) << settings.body;
    EXPECT_FALSE(fs::exists(home / "data" / "settings.yaml.backup"));
    EXPECT_EQ(next.process().stop(SIGTERM), 0);
}

} // namespace
} // namespace ostrel

// The program killed again and again in the middle of document saves and settings writes: the
// next start leaves no temporary file of a dead writer behind, in the workspace or the data
// folder, and every file is whole. A user's own file of a similar name, and a file of a live
// process, stay. The start finds a workspace's debris through the journal of temporary files, and
// opens no workspace folder to do so.

#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "support/served_program.hpp"
#include "support/temp_dir.hpp"
#include "filesystem/atomic_write.hpp"
#include "support/child_process.hpp"
#include "util/temporary_files.hpp"
#include "util/temporary_journal.hpp"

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

    // Debris of a writer that is gone, with the entry it journaled before it made the file, and two
    // files that are not ours to remove.
    const pid_t killed = dead_pid();
    const std::string dead = ".big.md." + std::to_string(killed) + ".3.tmp";
    home.write("ws/" + dead, "left by a killed save");
    record_temporary_entry(home / "data" / kTemporaryJournalFolder, killed, workspace / dead);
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

// A writer killed between writing its temporary file and renaming it: the next start removes the
// file through the journal entry the writer left, and opens no folder of the workspace on the way
// (an `invoke` run watches nothing either). A stale temporary file that no entry names stays for the
// scans to meet.
TEST(InterruptedWritesTest, TheNextStartRemovesAKilledWritesFileThroughTheJournalAlone)
{
    TempDir home;
    const fs::path workspace = home / "ws";
    const fs::path notes = workspace / "notes";
    fs::create_directories(notes);
    fs::create_directories(home / "data");
    home.write("data/settings.yaml",
               "workspaces:\n  roots:\n    - path: \"" + workspace.string() + "\"\n      indexing: false\n");
    home.write("ws/notes/a.md", "the old text");
    const std::string unjournaled = ".a.md." + std::to_string(dead_pid()) + ".1.tmp";
    home.write("ws/notes/" + unjournaled, "no entry names this one");

    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        set_temporary_journal_folder(home / "data" / kTemporaryJournalFolder);
        AtomicWriteOptions options;
        options.before_rename = [](const fs::path&) { ::raise(SIGKILL); };
        (void)atomic_write(notes / "a.md", "the new text", options);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(writer, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::string left;
    for (const std::string& name : temporaries_in(notes))
        if (parse_temporary_name(name)->pid == writer)
            left = name;
    ASSERT_FALSE(left.empty()) << "the killed writer left no temporary file";

    // Every opening of the root or of its folder shows here.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, workspace.c_str(), IN_OPEN), 0);
    ASSERT_GE(::inotify_add_watch(watch, notes.c_str(), IN_OPEN), 0);

    const auto answer = testing::invoke(home.path().string(), "get_ostrels_ui_settings", nlohmann::json::object());
    EXPECT_EQ(answer.exit_code, 0) << answer.err;

    EXPECT_FALSE(fs::exists(notes / left));
    EXPECT_TRUE(fs::exists(notes / unjournaled));
    EXPECT_TRUE(fs::is_empty(home / "data" / kTemporaryJournalFolder));

    std::vector<std::string> opened;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            opened.push_back(event->len > 0 ? std::string(event->name) : std::string("(the folder itself)"));
            at += sizeof(inotify_event) + event->len;
        }
    ::close(watch);
    EXPECT_EQ(testing::read_text(notes / "a.md"), "the old text");
    EXPECT_TRUE(opened.empty()) << "start-up opened " << opened.size() << " item(s) of the workspace, first "
                                << (opened.empty() ? "" : opened.front());
}

} // namespace
} // namespace ostrel

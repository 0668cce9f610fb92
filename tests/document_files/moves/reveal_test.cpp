// reveal_in_finder through the dispatcher: the checks of the path, and the launch of the program
// that the test hooks name (here a script that records its arguments) with the path as its one
// argument, no shell involved. (That the shipped program takes no such program from its
// environment is the program test's, tests/app/test_hooks_program_test.cpp.)

#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "document_files/moves/moves_test_support.hpp"

namespace ostrel::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Waits until the recorder has written its file (it runs on its own, not waited for by the
// command); gives up after a generous while so that a broken launcher fails the test instead of
// hanging it.
std::string wait_for_record(const fs::path& record)
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (fs::exists(record) && read_text(record).ends_with("\n--end--\n"))
            return read_text(record);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return "(nothing recorded)";
}

TEST(RevealTest, RefusesWhatIsNotAnExistingAbsoluteLocalPath)
{
    MovesApp app;
    const std::pair<std::string, std::string> cases[] = {
        {"", "Nothing to reveal"},
        {"//server/share/x.md", "Network paths can't be revealed"},
        {"\\\\server\\share\\x.md", "Network paths can't be revealed"},
        {"-n", "Only a file path can be revealed"},
        {"mailto:x", "Only a file path can be revealed"},
        {"file:x", "Only a file path can be revealed"},
        {"https://example.org/", "Only a file path can be revealed"},
        {"docs/x.md", "Only an absolute path can be revealed"},
        {"C:/docs/x.md", "Only an absolute path can be revealed"},
        {app.root_text("gone.md"), "The file no longer exists"},
    };
    for (const auto& [path, error] : cases)
        EXPECT_EQ(app.call("reveal_in_finder", {{"path", path}}).refusal(), error) << path;
}

TEST(RevealTest, StartsTheLauncherWithThePathAsItsOneArgument)
{
    MovesApp app;
    const fs::path record = app.home().path() / "record.txt";
    const fs::path recorder = app.home().path() / "recorder.sh";
    write_file(recorder, "#!/bin/sh\n{ echo \"$#\"; for arg in \"$@\"; do echo \"$arg\"; done; echo --end--; } > \"" +
                             record.string() + ".tmp\"\nmv \"" + record.string() + ".tmp\" \"" + record.string() + "\"\n");
    fs::permissions(recorder, fs::perms::owner_all);
    const fs::path file = app.root() / "odd name; $(touch pwned) \"q\".md";
    write_file(file, "x");

    app.set_test_hooks({.dialog_script = std::nullopt, .reveal_program = recorder.string()});
    auto answer = app.call("reveal_in_finder", {{"path", file.string()}});
    ASSERT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(answer.value, json());
    EXPECT_EQ(wait_for_record(record), "1\n" + file.string() + "\n--end--\n");
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
    EXPECT_FALSE(fs::exists(app.root() / "pwned"));
}

TEST(RevealTest, ALauncherThatCannotStartOrFailsIsTheError)
{
    TempDir programs;
    // As xdg-open answers on a desktop without any file manager.
    const fs::path no_method = programs.path() / "no-method.sh";
    write_file(no_method, "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
    const fs::path silent = programs.path() / "silent.sh";
    write_file(silent, "#!/bin/sh\nexit 4\n");
    fs::permissions(no_method, fs::perms::owner_all);
    fs::permissions(silent, fs::perms::owner_all);
    const std::pair<fs::path, std::string> cases[] = {
        {programs.path() / "no-such-program", "No such file or directory (os error 2)"},
        {no_method, "No file manager could show the file (xdg-open: no method available for opening '$FILE')"},
        {silent, "No file manager could show the file (" + silent.string() + " failed)"},
    };
    for (const auto& [program, refusal] : cases) {
        MovesApp app;
        const fs::path file = app.root() / "a.md";
        write_file(file, "x");
        app.set_test_hooks({.dialog_script = std::nullopt, .reveal_program = program.string()});
        std::string expected = refusal;
        if (auto at = expected.find("$FILE"); at != std::string::npos)
            expected.replace(at, 5, file.string());
        EXPECT_EQ(app.call("reveal_in_finder", {{"path", file.string()}}).refusal(), expected) << program;
    }
}

} // namespace
} // namespace ostrel::testing

// The test hooks belong to the test flavour alone: `ostrel-testing` answers its file dialogs from
// OSTREL_DIALOG_SCRIPT, starts OSTREL_REVEAL_PROGRAM in place of the file manager and stalls the
// conversion OSTREL_TEST_CONVERSION_STALL names, while the shipped `ostrel`, given the same
// environment, grants no scripted path, starts no program and converts the file.

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ProcessResult;
using testing::TempDir;

// The shipped program, built beside the test flavour.
std::string shipped_binary()
{
    // The shipped path is derived by cutting the suffix: "build/ostrel-testing" gives
    // "build/ostrel". A path without the suffix comes back unchanged.
    std::string testing_binary = testing::ostrel_binary();
    const std::string suffix = "-testing";
    if (!testing_binary.ends_with(suffix))
        return testing_binary;
    return testing_binary.substr(0, testing_binary.size() - suffix.size());
}

ProcessResult invoke_with(const std::string& binary, const TempDir& home, const std::string& command, const json& args,
                          std::map<std::string, std::string> env)
{
    // The map is taken by value and these two keys are set last, so they replace whatever the
    // caller passed under them, and the run keeps its data and settings inside the temporary home.
    env["OSTREL_DATA_DIR"] = (home / "data").string();
    env["OSTREL_CONFIG_DIR"] = (home / "config").string();
    return testing::run_process({binary, "invoke", command, args.dump()}, env);
}

std::string last_line(std::string text)
{
    // Trailing newlines go first; otherwise the search below would stop at the final one and
    // return an empty line. "a\nb\n" becomes "a\nb" and gives "b".
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    auto at = text.rfind('\n');
    return at == std::string::npos ? text : text.substr(at + 1);
}

// One program and the behaviour expected of it. Each test runs the same steps for both and lets
// honours_hooks choose the expectations.
struct Flavour {
    std::string name;
    std::string binary;
    bool honours_hooks;
};

std::vector<Flavour> flavours()
{
    return {{"ostrel-testing", testing::ostrel_binary(), true}, {"ostrel", shipped_binary(), false}};
}

TEST(TestHooksProgram, OnlyTheTestFlavourAnswersDialogsFromAScript)
{
    for (const Flavour& flavour : flavours()) {
        ASSERT_TRUE(fs::exists(flavour.binary)) << flavour.binary;
        // A new home for each flavour, so files left by the first run cannot satisfy or spoil the
        // checks on the second.
        TempDir home;
        // Kept as text because the shipped program's run is checked against it: the file must
        // still hold exactly this afterwards.
        const std::string script_text = json::array({{{"path", "/tmp/granted by the script.md"}}}).dump();
        const fs::path script = home.write("script.json", script_text);
        auto picked = invoke_with(flavour.binary, home, "pick_save_path", {{"kind", "save_as"}},
                                  {{"OSTREL_DIALOG_SCRIPT", script.string()}});
        if (flavour.honours_hooks) {
            EXPECT_EQ(picked.exit_code, 0) << picked.err;
            EXPECT_EQ(picked.out, "\"/tmp/granted by the script.md\"\n");
            // The script held one answer; using it rewrites the file without that answer, which
            // leaves an empty list.
            EXPECT_EQ(testing::read_text(script), "[]") << "the answer is taken from the script";
        } else {
            EXPECT_EQ(picked.exit_code, 1) << flavour.name << " answered " << picked.out;
            // Only the last line is compared, so other messages written to the error stream
            // earlier do not matter.
            EXPECT_EQ(last_line(picked.err), "Save dialog task failed: no file dialog is available without the window");
            EXPECT_EQ(testing::read_text(script), script_text) << flavour.name << " read the script";
        }
    }
}

TEST(TestHooksProgram, OnlyTheTestFlavourStartsTheRevealProgram)
{
    for (const Flavour& flavour : flavours()) {
        TempDir home;
        const fs::path record = home / "record.txt";
        const fs::path recorder = home.write("recorder.sh", "#!/bin/sh\necho \"$1\" > \"" + record.string() + "\"\n");
        // Without the execute permission the script could not be started as a program. It still
        // works with the empty PATH set below, since it is named by its full path, its interpreter
        // is absolute and echo is built into the shell.
        fs::permissions(recorder, fs::perms::owner_all);
        const fs::path file = home.write("shown.md", "x");
        fs::create_directories(home / "empty");
        // No session bus and no xdg-open: the shipped program has no file manager to fall back on.
        auto revealed = invoke_with(flavour.binary, home, "reveal_in_finder", {{"path", file.string()}},
                                    {{"OSTREL_REVEAL_PROGRAM", recorder.string()},
                                     {"DBUS_SESSION_BUS_ADDRESS", ""},
                                     {"XDG_RUNTIME_DIR", (home / "empty").string()},
                                     {"PATH", (home / "empty").string()}});
        if (flavour.honours_hooks) {
            EXPECT_EQ(revealed.exit_code, 0) << revealed.err;
            // The command may return before the script has written its file, so the test polls for
            // up to 500 times 20 ms, which is 10 seconds, and goes on as soon as the file appears.
            for (int attempt = 0; attempt < 500 && !fs::exists(record); ++attempt)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_TRUE(fs::exists(record)) << "the reveal program was not started";
        } else {
            EXPECT_EQ(revealed.exit_code, 1) << flavour.name << " answered " << revealed.out;
            EXPECT_EQ(last_line(revealed.err), "No such file or directory (os error 2)");
            // An absence cannot be polled for, so a wrongly started script gets a short time to
            // leave its record before the check.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_FALSE(fs::exists(record)) << flavour.name << " started the reveal program";
        }
    }
}

TEST(TestHooksProgram, OnlyTheTestFlavourStallsAConversion)
{
    for (const auto& flavour : flavours()) {
        TempDir home;
        // The file name carries the word given to the stall variable below, which is how the hook
        // picks this conversion.
        const fs::path source = home.write("stall-me.html", "<p>converted</p>");
        const auto result = invoke_with(flavour.binary, home, "convert_for_import", {{"path", source.string()}},
                                        {{"OSTREL_TEST_CONVERSION_STALL", "stall-me"}});
        if (flavour.honours_hooks) {
            // A stalled conversion ends through the converter's own time limit, so this branch
            // also shows that the limit turns into a failed command with a readable message.
            EXPECT_EQ(result.exit_code, 1) << flavour.name;
            EXPECT_NE(result.err.find("Conversion timed out: the file may be too large or complex"), std::string::npos)
                << flavour.name << ": " << result.err;
        } else {
            // A failed run must stop the test here, since its output need not be JSON and the
            // parse below would throw.
            ASSERT_EQ(result.exit_code, 0) << flavour.name << ": " << result.err;
            EXPECT_EQ(json::parse(last_line(result.out))["content"], "converted") << flavour.name;
        }
    }
}

} // namespace
} // namespace ostrel

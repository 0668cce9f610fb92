// The built-in recipes put back in the recipe folder at the registry's first load (the first use of
// the recipes in a run), seen through `ostrel invoke list_ostrels` on a fresh data folder: the files
// on disk and the log lines the program writes.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

using testing::TempDir;

constexpr std::size_t kBuiltins = 17;

struct DataFolder {
    TempDir home;
    std::filesystem::path recipes() const { return home / "data/ostrels"; }
    std::filesystem::path file(const std::string& id) const { return recipes() / (id + ".yaml"); }

    // One start of the program that reads the recipes; its standard error, where the log goes.
    std::string start() const
    {
        auto run = testing::invoke(home.path().string(), "list_ostrels", nlohmann::json::object());
        EXPECT_EQ(run.exit_code, 0) << run.err;
        return run.err;
    }
    std::string text(const std::string& id) const
    {
        std::ifstream in(file(id), std::ios::binary);
        std::stringstream out;
        out << in.rdbuf();
        return out.str();
    }
    void write(const std::string& id, const std::string& text) const
    {
        std::ofstream(file(id), std::ios::binary) << text;
    }
};

std::size_t count_of(const std::string& text, const std::string& needle)
{
    std::size_t count = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

TEST(BuiltinRestore, FreshFolderThenOnlyWhatIsMissingOrStale)
{
    DataFolder folder;
    const std::string kTarget = "ostrel_lib::ostrels::builtin";

    // A fresh folder gets all seventeen, each logged, then the summary.
    auto log = folder.start();
    EXPECT_EQ(count_of(log, "Restored builtin ostrel: "), kBuiltins) << log;
    EXPECT_NE(log.find(kTarget), std::string::npos) << log;
    EXPECT_NE(log.find("Restored builtin ostrel: summarize -> " + folder.file("summarize").string()), std::string::npos) << log;
    EXPECT_NE(log.find("Restored 17 builtin ostrels (out of 17 bundled)"), std::string::npos) << log;
    EXPECT_TRUE(folder.text("summarize").starts_with("# Summarize\n# Create a concise summary in 2-3 sentences\n\n"));
    EXPECT_NE(folder.text("risk-assessment").find("  version: 2.3.1\n"), std::string::npos);

    // A second start writes nothing.
    log = folder.start();
    EXPECT_EQ(log.find("Restored"), std::string::npos) << log;

    // A deleted file comes back alone; a stale version is replaced with its line; a file edited
    // by hand that keeps its version, or that is no longer a built-in, is kept.
    std::filesystem::remove(folder.file("summarize"));
    auto stale = folder.text("risk-assessment");
    stale.replace(stale.find("version: 2.3.1"), 14, "version: 2.3.0");
    folder.write("risk-assessment", stale);
    auto mine = folder.text("translate");
    mine.replace(mine.find("builtin: true"), 13, "builtin: false");
    mine.replace(mine.find("version: 1.0.0"), 14, "version: 0.1.0");
    folder.write("translate", mine);
    auto edited = folder.text("expand") + "# my note\n";
    folder.write("expand", edited);
    log = folder.start();
    EXPECT_EQ(count_of(log, "Restored builtin ostrel: "), 2u) << log;
    EXPECT_NE(log.find("Restored builtin ostrel: summarize -> "), std::string::npos) << log;
    EXPECT_NE(log.find("Bundled ostrel risk-assessment on disk is stale (v2.3.0 → v2.3.1) — restoring from embedded"),
              std::string::npos) << log;
    EXPECT_NE(log.find("Restored 2 builtin ostrels (out of 17 bundled)"), std::string::npos) << log;
    EXPECT_NE(folder.text("risk-assessment").find("  version: 2.3.1\n"), std::string::npos);
    EXPECT_EQ(folder.text("translate"), mine);
    EXPECT_EQ(folder.text("expand"), edited);

    // A text that does not parse is restored with its warning; a folder in a file's place gives
    // the warnings while the others are still restored.
    folder.write("refine", "id: refine\nname: [\n");
    std::filesystem::remove(folder.file("fix-grammar"));
    std::filesystem::remove(folder.file("generate-tags"));
    std::filesystem::create_directories(folder.file("generate-tags") / "in-the-way");
    log = folder.start();
    EXPECT_NE(log.find("Bundled ostrel refine on disk does not parse: "), std::string::npos) << log;
    EXPECT_NE(log.find("Cannot read bundled ostrel generate-tags from disk: "), std::string::npos) << log;
    EXPECT_NE(log.find("Failed to restore builtin generate-tags: "), std::string::npos) << log;
    EXPECT_NE(log.find("Restored builtin ostrel: fix-grammar -> "), std::string::npos) << log;
    EXPECT_NE(log.find("Restored 2 builtin ostrels (out of 17 bundled)"), std::string::npos) << log;
    EXPECT_TRUE(folder.text("refine").starts_with("# Refine\n"));
}

} // namespace
} // namespace ostrel

// The settings across real processes (`ostrel invoke`): a damaged file set aside by one run is
// offered again by the next run's start-up, and what commands save the next run reads.

#include <algorithm>

#include <gmock/gmock.h>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

using ::testing::HasSubstr;

TEST(SettingsProgramTest, ADamagedFileIsSetAsideAndReArmedAtTheNextStart)
{
    testing::TempDir home;
    home.write("data/settings.yaml", "editor:\n  theme: dark\nworkspaces:\n  roots:\n  - path: /a\n  - /bare\n");

    auto first = testing::invoke(home.path().string(), "get_editor_settings", nlohmann::json::object());
    ASSERT_EQ(first.exit_code, 0) << first.err;
    EXPECT_EQ(nlohmann::json::parse(first.out)["theme"], "system"); // the defaults stand in
    EXPECT_THAT(first.err, HasSubstr("Corrupted config backed up to " + (home / "data/settings.yaml.backup").string()));

    auto second = testing::invoke(home.path().string(), "update_editor_settings", {{"settings", {{"theme", "light"}}}});
    ASSERT_EQ(second.exit_code, 0) << second.err;
    EXPECT_THAT(second.err, HasSubstr("Found an undecided config backup at " +
                                      (home / "data/settings.yaml.backup").string() + " \u2014 re-arming recovery"));

    auto third = testing::invoke(home.path().string(), "get_editor_settings", nlohmann::json::object());
    ASSERT_EQ(third.exit_code, 0) << third.err;
    EXPECT_EQ(nlohmann::json::parse(third.out)["theme"], "light");
    EXPECT_EQ(testing::read_text(home / "data/settings.yaml.backup"),
              "editor:\n  theme: dark\nworkspaces:\n  roots:\n  - path: /a\n  - /bare\n");
}

// The home folder of these runs is the test's: a root typed as a relative path means the same
// folder in every run, whatever folder the program starts in, and each file gets one row.
TEST(SettingsProgramTest, ARelativeRootIsOneFolderBelowTheHomeFolder)
{
    testing::TempDir home;
    home.write("notes/a.md", "# A\n");
    home.write("notes/deeper/b.md", "# B\n");
    home.write("data/settings.yaml", "workspaces:\n  roots:\n  - path: ./notes/\n    indexing: true\n");
    const std::map<std::string, std::string> env = {{"HOME", home.path().string()}};

    auto listed = testing::invoke(home.path().string(), "list_workspace_roots", nlohmann::json::object(), env);
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    const auto roots = nlohmann::json::parse(listed.out);
    ASSERT_EQ(roots.size(), 1u) << roots;
    EXPECT_EQ(roots[0]["path"], (home / "notes").string()) << roots;

    // Each file once, by its one absolute path.
    auto synced = testing::invoke(home.path().string(), "sync_document_index", nlohmann::json::object(), env);
    ASSERT_EQ(synced.exit_code, 0) << synced.err;
    auto found = nlohmann::json::parse(synced.out)["newFiles"].get<std::vector<std::string>>();
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{(home / "notes/a.md").string(), (home / "notes/deeper/b.md").string()}));
}

// A folder written more than once (relative, absolute, with "~", through a link) is one root, listed
// once, as the first text names it, with that text's indexing.
TEST(SettingsProgramTest, AFolderWrittenSeveralWaysIsListedOnce)
{
    testing::TempDir home;
    home.write("notes/a.md", "# A\n");
    home.write("other/b.md", "# B\n");
    std::filesystem::create_directory_symlink(home / "notes", home / "linked");
    struct Case {
        const char* what;
        std::vector<std::string> written;      // the roots as the settings hold them, indexing on the first
        std::vector<std::string> listed;       // the paths listed, below the home folder
    };
    const Case cases[] = {
        {"relative and absolute", {"notes", (home / "notes").string()}, {"notes"}},
        {"absolute and relative", {(home / "notes").string(), "./notes/"}, {"notes"}},
        {"with the home folder's sign", {"~/notes", "notes"}, {"~/notes"}},
        {"through a link", {(home / "linked").string(), (home / "notes").string()}, {"linked"}},
        {"two folders", {"notes", "other", (home / "other").string()}, {"notes", "other"}},
        {"a folder that is gone, twice", {"gone", "gone", "notes"}, {"gone", "notes"}},
    };
    const std::map<std::string, std::string> env = {{"HOME", home.path().string()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string settings = "workspaces:\n  roots:\n";
        for (std::size_t root = 0; root < c.written.size(); ++root)
            settings += "  - path: " + c.written[root] + "\n    indexing: " + (root == 0 ? "true" : "false") + "\n";
        home.write("data/settings.yaml", settings);
        auto listed = testing::invoke(home.path().string(), "list_workspace_roots", nlohmann::json::object(), env);
        ASSERT_EQ(listed.exit_code, 0) << listed.err;
        const auto roots = nlohmann::json::parse(listed.out);
        ASSERT_EQ(roots.size(), c.listed.size()) << roots;
        for (std::size_t root = 0; root < roots.size(); ++root) {
            const std::string expected = c.listed[root].starts_with('~') ? c.listed[root] : (home / c.listed[root]).string();
            EXPECT_EQ(roots[root]["path"], expected) << roots;
        }
        EXPECT_EQ(roots[0]["indexing"], true) << roots;
    }
}

} // namespace
} // namespace ostrel

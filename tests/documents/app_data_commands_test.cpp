// The settings recovery and application data commands through the dispatcher, on a real settings
// file that cannot be read: the offer, the restore (what is salvaged, which folders are watched
// again, the notices, the window theme) and the dismissal, with their traces on disk.

#include <gmock/gmock.h>

#include "documents/commands_fixture.hpp"

namespace ostrel::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

class AppDataCommandsTest : public CommandsFixture {
protected:
    // A settings file the strict reader refuses (the last section does not parse) whose roots and
    // editor section can be salvaged; the first load moves it aside and offers the recovery.
    void damage_settings(const std::vector<std::pair<fs::path, bool>>& roots, const std::string& theme)
    {
        std::string text = "workspaces:\n  roots:\n";
        for (const auto& [path, indexing] : roots)
            text += "  - path: " + path.string() + "\n    indexing: " + (indexing ? "true" : "false") + "\n";
        text += "editor:\n  theme: " + theme + "\nbroken: [unclosed\n";
        home.write("data/settings.yaml", text);
        EXPECT_EQ(answer("list_workspace_roots"), nlohmann::json::array());
    }

    std::vector<WindowTheme> applied_themes()
    {
        // The theme is set on the main thread.
        std::promise<void> drained;
        app->main_loop().post([&] {
            drained.set_value();
            app->main_loop().quit();
        });
        app->main_loop().run();
        drained.get_future().get();
        // Those set since the last look (the window outlives restarts).
        auto themes = window.themes();
        std::vector<WindowTheme> recent(themes.begin() + static_cast<std::ptrdiff_t>(m_seen_themes), themes.end());
        m_seen_themes = themes.size();
        return recent;
    }

    std::size_t m_seen_themes = 0;

    fs::path backup() const { return data_dir() / "settings.yaml.backup"; }
};

TEST_F(AppDataCommandsTest, NothingPendingMeansNothingToRestore)
{
    EXPECT_TRUE(answer("get_config_recovery_state").is_null());
    EXPECT_EQ(refusal("restore_config_backup"), "No settings recovery is pending, nothing to restore");
    EXPECT_TRUE(answer("dismiss_config_recovery").is_null());
    EXPECT_TRUE(applied_themes().empty());
}

TEST_F(AppDataCommandsTest, ARestoreBringsBackTheRootsThatStillExistAndWatchesThem)
{
    const fs::path a = make_folder("a");
    const fs::path b = make_folder("b");
    const fs::path missing = workspace() / "deleted";
    damage_settings({{a, false}, {missing, false}, {b, false}}, "dark");

    const auto pending = answer("get_config_recovery_state");
    EXPECT_EQ(pending["backup_path"], backup().string());
    EXPECT_EQ(pending["salvageable_roots"], 3);
    EXPECT_FALSE(pending["error"].get<std::string>().empty());
    EXPECT_TRUE(fs::exists(backup()));

    const auto restored = answer("restore_config_backup");
    EXPECT_EQ(restored["roots"], nlohmann::json::array({{{"path", a.string()}, {"indexing", false}},
                                                        {{"path", b.string()}, {"indexing", false}}}));
    EXPECT_EQ(restored["dropped_roots"], nlohmann::json::array({missing.string()}));
    EXPECT_THAT(restored["dropped_keys"].get<std::vector<std::string>>(), ::testing::Contains("broken"));
    EXPECT_TRUE(restored["warning"].is_null());
    EXPECT_TRUE(watcher_reports_change_in(a));
    EXPECT_TRUE(watcher_reports_change_in(b));
    EXPECT_THAT(applied_themes(), ElementsAre(WindowTheme::Dark));

    // Decided: no longer offered, the backup parked, the roots in the settings.
    EXPECT_TRUE(answer("get_config_recovery_state").is_null());
    EXPECT_FALSE(fs::exists(backup()));
    EXPECT_TRUE(fs::exists(data_dir() / "settings.yaml.backup.restored"));
    EXPECT_EQ(answer("list_workspace_roots"), restored["roots"]);
    EXPECT_EQ(refusal("restore_config_backup"), "No settings recovery is pending, nothing to restore");
}

TEST_F(AppDataCommandsTest, TheNoticesTellWhatTheRestoreCouldNotResume)
{
    const fs::path a = make_folder("a");
    const fs::path b = make_folder("b");

    // With a watcher: only the indexing notice.
    damage_settings({{a, true}, {b, true}}, "light");
    EXPECT_EQ(answer("restore_config_backup")["warning"], "Restart the app to resume indexing for restored folders.");
    EXPECT_THAT(applied_themes(), ElementsAre(WindowTheme::Light));

    // Without one: every folder counted, the count first.
    restart(WithWatcher::No);
    damage_settings({{a, false}, {b, true}}, "sepia");
    EXPECT_EQ(answer("restore_config_backup")["warning"],
              "2 restored folder(s) are not watched until you restart the app. Restart the app to resume indexing for "
              "restored folders.");
    // A theme the editor does not know follows the system.
    EXPECT_THAT(applied_themes(), ElementsAre(WindowTheme::FollowSystem));

    restart(WithWatcher::No);
    damage_settings({{a, false}}, "system");
    EXPECT_EQ(answer("restore_config_backup")["warning"],
              "1 restored folder(s) are not watched until you restart the app.");
}

TEST_F(AppDataCommandsTest, DismissingParksTheBackupAndForgetsTheOffer)
{
    damage_settings({{make_folder("a"), false}}, "dark");
    EXPECT_FALSE(answer("get_config_recovery_state").is_null());
    EXPECT_TRUE(answer("dismiss_config_recovery").is_null());
    EXPECT_TRUE(answer("get_config_recovery_state").is_null());
    EXPECT_FALSE(fs::exists(backup()));
    EXPECT_TRUE(fs::exists(data_dir() / "settings.yaml.backup.dismissed"));
    EXPECT_EQ(answer("list_workspace_roots"), nlohmann::json::array());

    // A backup the user removed by hand is no obstacle.
    damage_settings({{make_folder("b"), false}}, "dark");
    fs::remove(backup());
    EXPECT_TRUE(answer("dismiss_config_recovery").is_null());
    EXPECT_TRUE(answer("get_config_recovery_state").is_null());
}

TEST_F(AppDataCommandsTest, TheAppDataPathIsTheDataFolderAsText)
{
    EXPECT_EQ(answer("get_app_data_path"), data_dir().string());
}

} // namespace
} // namespace ostrel::testing

// The settings' share of start-up: the window theme from settings read strictly, and the
// re-arming of an undecided backup, without ever writing a file.

#include <gmock/gmock.h>

#include "settings/settings_startup.hpp"
#include "settings/settings_store.hpp"
#include "settings_fixture.hpp"

namespace ostrel::testing {
namespace {

using ::testing::ElementsAre;

using SettingsStartupTest = SettingsFixture;

// Each case runs start-up once on its own settings.yaml and reads back what the window backend was
// told, so the theme is checked at the backend and not only in the settings.
TEST_F(SettingsStartupTest, TheWindowThemeFollowsTheStoredTheme)
{
    struct Case {
        std::optional<std::string> file;
        WindowTheme theme;
    };
    // Theme names match by exact case, so "Dark" falls back to FollowSystem. A sequence where a
    // string belongs makes the strict read fail, and the window still gets a theme.
    const Case cases[] = {
        {std::nullopt, WindowTheme::FollowSystem},
        {"editor:\n  theme: dark\n", WindowTheme::Dark},
        {"editor:\n  theme: light\n", WindowTheme::Light},
        {"editor:\n  theme: Dark\n", WindowTheme::FollowSystem},
        {"editor:\n  theme: [dark]\n", WindowTheme::FollowSystem}, // unreadable settings
    };
    for (const auto& test_case : cases) {
        // Removing a file that isn't there is no error, so the first case passes here too, and no
        // case sees the file of the one before.
        std::filesystem::remove(settings_path());
        if (test_case.file)
            write_settings(*test_case.file);
        RecordingWindow window;
        app.set_window_backend(&window);
        auto handle = prepare_settings(app, config->app_data_dir());
        // The app holds a plain pointer to a window that dies with this iteration, so it is
        // cleared first.
        app.set_window_backend(nullptr);
        // One element means exactly one set_theme call: a second call, even with the same theme,
        // would fail.
        EXPECT_THAT(window.themes(), ElementsAre(test_case.theme)) << test_case.file.value_or("(none)");
        EXPECT_EQ(handle->settings_path(), settings_path());
        // Start-up reads without repair: a missing file stays missing, a bad one stays in place.
        EXPECT_EQ(std::filesystem::exists(settings_path()), test_case.file.has_value());
        EXPECT_FALSE(std::filesystem::exists(backup_path()));
    }
}

TEST_F(SettingsStartupTest, AnUndecidedBackupIsOfferedAgain)
{
    home.write("data/settings.yaml.backup", "workspaces:\n  roots:\n  - path: /a\n  - path: /b\n");
    auto handle = prepare_settings(app, config->app_data_dir());
    auto recovery = pending_config_recovery(*handle);
    ASSERT_TRUE(recovery);
    EXPECT_EQ(recovery->error, "settings.yaml could not be read in a previous session");
    EXPECT_EQ(recovery->salvageable_roots, 2u);
    // Comparing the dumps of ordered JSON checks the order of the keys as well as their values.
    EXPECT_EQ(to_json(*recovery).dump(), nlohmann::ordered_json({{"backup_path", backup_path().string()},
                                                                  {"error", recovery->error},
                                                                  {"salvageable_roots", 2}})
                                             .dump());
}

} // namespace
} // namespace ostrel::testing

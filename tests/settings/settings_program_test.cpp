// The settings across real processes (`ostrel invoke`): a damaged file set aside by one run is
// offered again by the next run's start-up, and what commands save the next run reads.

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

} // namespace
} // namespace ostrel

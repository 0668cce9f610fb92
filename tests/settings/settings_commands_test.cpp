// The editor and Ostrels-UI settings commands through the dispatcher, on a real settings.yaml:
// the defaults of a fresh folder, every refusal (which changes nothing on disk), the repair of a
// damaged file, the editor-defaults upgrade, and concurrent updates that must all survive.

#include <thread>

#include <gmock/gmock.h>

#include "settings/settings_store.hpp"
#include "settings_fixture.hpp"
#include "support/log_capture.hpp"

namespace ostrel::testing {
namespace {

using ::testing::ElementsAre;

nlohmann::json default_editor_view()
{
    return {
        {"font_prose", "system"},
        {"font_code", "jetbrains-mono"},
        {"font_code_ligatures", true},
        {"font_size", 16},
        {"content_width", "default"},
        {"code_word_wrap", false},
        {"render_mermaid", true},
        {"theme", "system"},
        {"defaults_version", 2},
        {"prose_font_family", R"(system-ui, -apple-system, BlinkMacSystemFont, "Segoe UI", sans-serif)"},
        {"code_font_family", "'JetBrains Mono', 'SF Mono', Monaco, Consolas, monospace"},
    };
}

nlohmann::json default_ostrels_ui()
{
    return nlohmann::json::parse(R"({
        "quick_actions": {"enabled": true, "items": ["risk-assessment", "playbook-check", "summarize",
            "plain-language-notes", "refine", "change-tone", "translate", "expand", "simplify"], "max_visible": 6},
        "selection_toolbar": {"enabled": true, "items": ["refine", "translate", "fix-grammar"]},
        "file_context_menu": {"enabled": true, "items": ["summarize", "risk-assessment", "extract-key-points"]},
        "command_palette": {"enabled": true, "show_recent": true, "recent_limit": 5},
        "shortcuts": {}
    })");
}

using SettingsCommandsTest = SettingsFixture;

TEST_F(SettingsCommandsTest, AFreshFolderAnswersTheDefaultsAndCreatesTheFile)
{
    LogCapture log;
    EXPECT_EQ(answer("get_editor_settings"), default_editor_view());
    EXPECT_TRUE(log.contains("ostrel_lib::filesystem::config: Config file not found, creating defaults"));
    EXPECT_EQ(answer("get_ostrels_ui_settings"), default_ostrels_ui());
    EXPECT_THAT(data_files(), ElementsAre("settings.yaml"));
    EXPECT_EQ(*read_user_config(*config), default_user_config());
}

TEST_F(SettingsCommandsTest, UpdatesWriteACompleteFileFromNothing)
{
    ASSERT_TRUE(answer("update_ostrels_ui_shortcuts", {{"shortcuts", {{"summarize", "Mod-Shift-S"}}}}).is_null());
    auto settings = *read_user_config(*config);
    auto expected = default_user_config();
    expected.ostrels_ui.shortcuts = {{"summarize", "Mod-Shift-S"}};
    EXPECT_EQ(settings, expected);
    EXPECT_THAT(data_files(), ElementsAre("settings.yaml")); // no temporary file left behind
}

TEST_F(SettingsCommandsTest, EditorUpdateStoresEveryFieldAsSentAndAnswersTheView)
{
    const nlohmann::json sent = {{"font_prose", "Comic Neue"}, {"font_code", "fira-code"}, {"font_code_ligatures", false},
                                 {"font_size", 0},           {"content_width", "wide"},  {"code_word_wrap", true},
                                 {"render_mermaid", false},   {"theme", "dark"},          {"defaults_version", 7},
                                 {"unknown_key", [] { return nlohmann::json::array({1, 2}); }()}};
    ASSERT_TRUE(answer("update_editor_settings", {{"settings", sent}}).is_null());
    auto view = answer("get_editor_settings");
    EXPECT_EQ(view["font_prose"], "Comic Neue");
    EXPECT_EQ(view["prose_font_family"], "'Comic Neue', sans-serif");
    EXPECT_EQ(view["code_font_family"], "'Fira Code', 'JetBrains Mono', monospace");
    EXPECT_EQ(view["font_size"], 0);
    EXPECT_EQ(view["defaults_version"], 7);
    EXPECT_EQ(view["theme"], "dark");
    EXPECT_FALSE(view.contains("unknown_key"));
}

// An update changes the fields it names and no other: a field the page leaves out keeps its
// stored value (it once took its default, so that Mermaid drawing switched off came back on with
// the next change of the font size).
TEST_F(SettingsCommandsTest, AnEditorUpdateChangesOnlyTheFieldsItNames)
{
    ASSERT_TRUE(answer("update_editor_settings", {{"settings", {{"render_mermaid", false}, {"theme", "dark"}}}}).is_null());
    ASSERT_TRUE(answer("update_editor_settings", {{"settings", {{"font_size", 18}}}}).is_null());
    auto expected = default_editor_view();
    expected["render_mermaid"] = false;
    expected["theme"] = "dark";
    expected["font_size"] = 18;
    EXPECT_EQ(answer("get_editor_settings"), expected);
    EXPECT_FALSE(read_user_config(*config)->editor.render_mermaid);
}

// A family name outside the table reaches the page's CSS as one quoted string: no name can end
// the declaration and add a rule of its own.
TEST_F(SettingsCommandsTest, FamilyNamesReachTheStylesheetAsQuotedStrings)
{
    const std::string hostile = "x'; } * { display:none } /*";
    ASSERT_TRUE(answer("update_editor_settings", {{"settings", {{"font_prose", hostile}, {"font_code", "a\\b\n</style>"}}}})
                    .is_null());
    auto view = answer("get_editor_settings");
    EXPECT_EQ(view["prose_font_family"], R"('x\'; } * { display:none } /*', sans-serif)");
    EXPECT_EQ(view["code_font_family"], R"('a\\b\a \3c /style>', monospace)");
}

// Each refused call leaves settings.yaml byte for byte as it was, a file whose editor block is
// due for the defaults upgrade included: the upgrade rides only on a save that succeeds.
TEST_F(SettingsCommandsTest, RefusalsChangeNothingOnDisk)
{
    struct Case {
        std::string command;
        nlohmann::json args;
        std::string refusal;
    };
    const auto editor_with = [](const char* key, nlohmann::json value) {
        nlohmann::json settings = {{"theme", "light"}};
        settings[key] = std::move(value);
        return nlohmann::json{{"settings", settings}};
    };
    const std::string editor_arg = "invalid args `settings` for command `update_editor_settings`: ";
    const std::string placement_arg = "invalid args `settings` for command `update_ostrels_ui_placement`: ";
    const std::vector<Case> cases = {
        {"update_editor_settings", editor_with("content_width", "Wide"),
         "invalid content_width 'Wide' (expected one of: narrow, default, wide, full)"},
        {"update_editor_settings", editor_with("theme", "Dark"),
         "invalid theme 'Dark' (expected one of: system, light, dark)"},
        {"update_editor_settings", {{"settings", {{"content_width", "huge"}, {"theme", "pink"}}}},
         "invalid content_width 'huge' (expected one of: narrow, default, wide, full)"},
        {"update_editor_settings", editor_with("font_size", 15.5),
         editor_arg + "invalid type: floating point `15.5`, expected u32"},
        {"update_editor_settings", editor_with("font_size", -1), editor_arg + "invalid value: integer `-1`, expected u32"},
        {"update_editor_settings", editor_with("font_size", "16"),
         editor_arg + "invalid type: string \"16\", expected u32"},
        {"update_editor_settings", editor_with("font_size", 4294967296LL),
         editor_arg + "invalid value: integer `4294967296`, expected u32"},
        {"update_editor_settings", editor_with("font_prose", nullptr),
         editor_arg + "invalid type: null, expected a string"},
        {"update_editor_settings", editor_with("render_mermaid", "true"),
         editor_arg + "invalid type: string \"true\", expected a boolean"},
        {"update_editor_settings", {{"settings", "dark"}},
         editor_arg + "invalid type: string \"dark\", expected struct EditorSettings"},
        {"update_editor_settings", {{"settings", {"a", "b", true, 1, "wide", true, true, "dark", 2, "surplus"}}},
         editor_arg + "invalid type: sequence, expected struct EditorSettings"},
        {"update_editor_settings", {{"settings", {"georgia", "sf-mono", false, 20}}},
         editor_arg + "invalid type: sequence, expected struct EditorSettings"},
        {"update_editor_settings", editor_with("font_size", std::string(300, 'f')),
         editor_arg + "invalid type: string \"" + std::string(200, 'f') + "\"\u2026 (300 bytes), expected u32"},
        {"update_editor_settings", nlohmann::json::object(),
         editor_arg + "command update_editor_settings missing required key settings"},
        {"update_ostrels_ui_placement", {{"placement", "command_palette"}, {"settings", {{"items", {"a"}}}}},
         "Unknown placement: command_palette"},
        {"update_ostrels_ui_placement", {{"placement", "Quick_Actions"}, {"settings", {{"items", {"a"}}}}},
         "Unknown placement: Quick_Actions"},
        {"update_ostrels_ui_placement", {{"placement", "quick_actions"}, {"settings", {{"enabled", 1}}}},
         placement_arg + "invalid type: integer `1`, expected a boolean"},
        {"update_ostrels_ui_placement", {{"placement", "quick_actions"}, {"settings", {{"items", {"a", 2}}}}},
         placement_arg + "invalid type: integer `2`, expected a string"},
        {"update_ostrels_ui_placement", {{"placement", "quick_actions"}, {"settings", {{"items", "a"}}}},
         placement_arg + "invalid type: string \"a\", expected a sequence"},
        {"update_ostrels_ui_placement", {{"placement", "quick_actions"}, {"settings", {{"max_visible", -2}}}},
         placement_arg + "invalid value: integer `-2`, expected u32"},
        {"update_ostrels_ui_placement", {{"placement", 3}, {"settings", nlohmann::json::object()}},
         "invalid args `placement` for command `update_ostrels_ui_placement`: invalid type: integer `3`, expected a string"},
        {"update_ostrels_ui_shortcuts", {{"shortcuts", {{"summarize", 5}}}},
         "invalid args `shortcuts` for command `update_ostrels_ui_shortcuts`: invalid type: integer `5`, expected a string"},
        {"update_ostrels_ui_shortcuts", {{"shortcuts", {"Mod-1"}}},
         "invalid args `shortcuts` for command `update_ostrels_ui_shortcuts`: invalid type: sequence, expected a map"},
    };
    const auto refuse_all = [&](const std::string& start) {
        const auto before = settings_text();
        for (const auto& test_case : cases) {
            auto result = call(test_case.command, test_case.args);
            EXPECT_FALSE(result.ok) << start << ": " << test_case.command << " " << test_case.args.dump();
            EXPECT_EQ(result.value, test_case.refusal) << start << ": " << test_case.args.dump();
            EXPECT_EQ(settings_text(), before) << start << ": " << test_case.args.dump();
        }
        EXPECT_THAT(data_files(), ElementsAre("settings.yaml"));
    };
    answer("get_editor_settings"); // creates the file
    refuse_all("a current file");
    write_settings("editor:\n  font_prose: lexend\n  font_size: 15\n  theme: dark\n");
    refuse_all("an editor block due for the upgrade");

    // The first update that succeeds carries the upgrade with its own change.
    ASSERT_TRUE(answer("update_ostrels_ui_shortcuts", {{"shortcuts", {{"summarize", "Mod-1"}}}}).is_null());
    const auto upgraded = read_user_config(*config);
    ASSERT_TRUE(upgraded);
    EXPECT_EQ(upgraded->editor.defaults_version, 2u);
    EXPECT_EQ(upgraded->editor.font_prose, "system");
    EXPECT_EQ(upgraded->ostrels_ui.shortcuts.at("summarize"), "Mod-1");
}

TEST_F(SettingsCommandsTest, PlacementUpdateReplacesOnlyThatPlacement)
{
    ASSERT_TRUE(answer("update_ostrels_ui_shortcuts", {{"shortcuts", {{"refine", "Mod-R"}}}}).is_null());
    ASSERT_TRUE(answer("update_ostrels_ui_placement",
                       {{"placement", "selection_toolbar"}, {"settings", {{"items", {"summarize", "summarize", "nope"}}}}})
                    .is_null());
    ASSERT_TRUE(answer("update_ostrels_ui_placement",
                       {{"placement", "file_context_menu"}, {"settings", {{"enabled", false}, {"max_visible", 0}}}})
                    .is_null());
    ASSERT_TRUE(answer("update_ostrels_ui_placement",
                       {{"placement", "quick_actions"}, {"settings", {true, {"refine"}, nullptr}}})
                    .is_null());
    auto expected = default_ostrels_ui();
    expected["quick_actions"] = {{"enabled", true}, {"items", {"refine"}}};
    expected["selection_toolbar"] = {{"enabled", true}, {"items", {"summarize", "summarize", "nope"}}};
    expected["file_context_menu"] = {{"enabled", false}, {"items", nlohmann::json::array()}, {"max_visible", 0}};
    expected["shortcuts"] = {{"refine", "Mod-R"}};
    EXPECT_EQ(answer("get_ostrels_ui_settings"), expected);
    // A limit that was sent as null is not written at all.
    EXPECT_EQ(settings_text().find("max_visible: 6"), std::string::npos);

    ASSERT_TRUE(answer("update_ostrels_ui_shortcuts", {{"shortcuts", nlohmann::json::object()}}).is_null());
    EXPECT_EQ(answer("get_ostrels_ui_settings")["shortcuts"], nlohmann::json::object());
}

TEST_F(SettingsCommandsTest, HandEditedValuesAreShownNormalisedAndLeftAsStored)
{
    write_settings("editor:\n  theme: Dark\n  content_width: WIDE\n  font_code: Iosevka\n  defaults_version: 2\n");
    const auto before = settings_text();
    auto view = answer("get_editor_settings");
    EXPECT_EQ(view["theme"], "system");
    EXPECT_EQ(view["content_width"], "default");
    EXPECT_EQ(view["code_font_family"], "'Iosevka', monospace");
    EXPECT_EQ(settings_text(), before);
}

TEST_F(SettingsCommandsTest, ADamagedFileIsSetAsideAndTheCommandAnswersDefaults)
{
    const std::string damaged = "editor:\n  font_size: big\nworkspaces:\n  roots:\n  - path: /a\n  - path: /b\n";
    write_settings(damaged);
    LogCapture log;
    EXPECT_EQ(answer("get_ostrels_ui_settings"), default_ostrels_ui());
    EXPECT_EQ(read_text(backup_path()), damaged);
    EXPECT_EQ(*read_user_config(*config), default_user_config());
    auto recovery = pending_config_recovery(*config);
    ASSERT_TRUE(recovery);
    EXPECT_EQ(recovery->backup_path, backup_path().string());
    EXPECT_EQ(recovery->error, "editor.font_size: invalid type: string \"big\", expected u32 at line 2 column 14");
    EXPECT_EQ(recovery->salvageable_roots, 2u);
    EXPECT_TRUE(log.contains("Config parse error: editor.font_size"));
    EXPECT_TRUE(log.contains("Corrupted config backed up to " + backup_path().string()));
}

TEST_F(SettingsCommandsTest, AnOldEditorBlockIsUpgradedAndSavedOnce)
{
    write_settings("editor:\n  theme: dark\n");
    LogCapture log;
    auto view = answer("get_editor_settings");
    EXPECT_EQ(view["font_prose"], "system");
    EXPECT_EQ(view["font_code"], "jetbrains-mono");
    EXPECT_EQ(view["theme"], "dark");
    EXPECT_EQ(view["defaults_version"], 2);
    EXPECT_TRUE(log.contains("Editor defaults migrated to version 2"));
    EXPECT_EQ(read_user_config(*config)->editor.defaults_version, 2u);

    log.clear();
    answer("get_editor_settings");
    EXPECT_FALSE(log.contains("migrated"));
}

// Many updates of different blocks at once: each is a whole load-change-save, and none may save
// over another's change.
TEST_F(SettingsCommandsTest, ConcurrentUpdatesAreNeverLost)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 6;
    std::vector<std::thread> threads;
    std::vector<std::string> failures(kThreads);
    for (int thread_idx = 0; thread_idx < kThreads; ++thread_idx) {
        threads.emplace_back([&, thread_idx] {
            for (int round_idx = 0; round_idx < kRounds; ++round_idx) {
                // Each thread adds its own shortcut to what it reads, so a lost update loses one.
                auto updated = update_user_config(*config, [&](UserConfig& settings) -> Result<void> {
                    settings.ostrels_ui.shortcuts[str_cat("recipe-", thread_idx, "-", round_idx)] = "Mod-1";
                    return ok();
                });
                if (!updated)
                    failures[thread_idx] = updated.error().message();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (const auto& failure : failures)
        EXPECT_EQ(failure, "");
    EXPECT_EQ(read_user_config(*config)->ostrels_ui.shortcuts.size(), std::size_t{kThreads * kRounds});
}

TEST_F(SettingsCommandsTest, ConcurrentCommandsOfDifferentBlocksAllSurvive)
{
    std::vector<std::future<Answer>> answers;
    for (int call_idx = 0; call_idx < 12; ++call_idx) {
        // Sent without waiting: the worker pool runs them at the same time.
        if (call_idx % 3 == 0)
            answers.push_back(send("update_editor_settings", {{"settings", {{"font_size", 10 + call_idx}, {"theme", "light"}}}}));
        else if (call_idx % 3 == 1)
            answers.push_back(send("update_ostrels_ui_placement",
                                   {{"placement", "selection_toolbar"}, {"settings", {{"items", {str_cat("r", call_idx)}}}}}));
        else
            answers.push_back(send("update_ostrels_ui_placement",
                                   {{"placement", "file_context_menu"}, {"settings", {{"items", {str_cat("f", call_idx)}}}}}));
    }
    for (auto& pending : answers)
        EXPECT_TRUE(pending.get().ok);
    auto settings = *read_user_config(*config);
    EXPECT_EQ(settings.editor.theme, "light");
    EXPECT_EQ(settings.ostrels_ui.selection_toolbar.items.size(), 1u);
    EXPECT_EQ(settings.ostrels_ui.file_context_menu.items.size(), 1u);
    EXPECT_EQ(settings.ostrels_ui.quick_actions, default_quick_actions());
}

TEST_F(SettingsCommandsTest, AnUnreadableFileIsNeverReplacedByAnUpdate)
{
    write_settings("editor:\n  font_prose: \xff\xfe\n");
    const auto before = settings_text();
    LogCapture log;
    EXPECT_EQ(answer("get_editor_settings"), default_editor_view());
    EXPECT_TRUE(log.contains("Config read error: stream did not contain valid UTF-8"));
    auto refused = call("update_ostrels_ui_shortcuts", {{"shortcuts", nlohmann::json::object()}});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.value, "Config read error: stream did not contain valid UTF-8");
    EXPECT_EQ(settings_text(), before);
    EXPECT_FALSE(pending_config_recovery(*config));
    EXPECT_THAT(data_files(), ElementsAre("settings.yaml"));
}

TEST_F(SettingsCommandsTest, TheEditorUpdateSetsTheWindowTheme)
{
    RecordingWindow window;
    app.set_window_backend(&window);
    ASSERT_TRUE(answer("update_editor_settings", {{"settings", {{"theme", "dark"}}}}).is_null());
    ASSERT_TRUE(answer("update_editor_settings", {{"settings", {{"theme", "system"}}}}).is_null());
    ASSERT_FALSE(call("update_editor_settings", {{"settings", {{"theme", "DARK"}}}}).ok);
    // The commands run on worker threads; the window is touched on the main thread.
    std::promise<void> drained;
    app.main_loop().post([&] {
        drained.set_value();
        app.main_loop().quit();
    });
    app.main_loop().run();
    drained.get_future().get();
    EXPECT_THAT(window.themes(), ElementsAre(WindowTheme::Dark, WindowTheme::FollowSystem));
    app.set_window_backend(nullptr);
}

} // namespace
} // namespace ostrel::testing

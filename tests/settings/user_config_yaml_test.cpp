// The strict reading of settings.yaml's text, the tree reading the salvage uses, and the written
// form read back.

#include <gmock/gmock.h>

#include "settings/user_config_yaml.hpp"
#include "util/yaml/yaml_parse.hpp"

namespace ostrel {
namespace {

using ::testing::HasSubstr;

// Nothing written, only blank lines, only a comment and an empty mapping all give the complete
// defaults. An explicit null at the top does not: "~" is the first refused case of
// OneBadValueFailsTheWholeRead.
TEST(UserConfigText, EmptyAndCommentOnlyTextsReadAsTheDefaults)
{
    // The text is streamed into the failure message, since the loop would otherwise not tell which
    // input differed.
    for (const char* text : {"", "\n\n", "# only a comment\n", "{}\n"})
        EXPECT_EQ(*deserialize_user_config(text), default_user_config()) << text;
}

TEST(UserConfigText, MissingKeysTakeTheirDefaultsAtEveryLevel)
{
    // With font_size as the one key given, the rest of the section, defaults_version included, has
    // to equal a default-constructed EditorSettings.
    auto only_size = *deserialize_user_config("editor:\n  font_size: 18\n");
    EditorSettings expected;
    expected.font_size = 18;
    EXPECT_EQ(only_size.editor, expected);
    EXPECT_EQ(only_size.editor.defaults_version, 1u);

    // A key with nothing after it counts as an empty section here, while "editor: ~" is refused
    // below, so the strict reader tells an absent value from a written null.
    EXPECT_EQ(deserialize_user_config("editor:\n")->editor, EditorSettings{});
    // Key names are matched by case. "Editor" names no field, so its theme is skipped and the
    // section comes out as if it were missing.
    EXPECT_EQ(deserialize_user_config("Editor:\n  theme: dark\n")->editor, default_editor_settings());

    // A placement that is present but empty becomes a plain PlacementSettings, while the absent
    // file_context_menu gets its own built-in default. In command_palette the two flags stay true
    // beside the given limit of 12.
    auto ui = deserialize_user_config("ostrels_ui:\n  quick_actions: {}\n  selection_toolbar:\n"
                                      "  command_palette:\n    recent_limit: 12\n")->ostrels_ui;
    EXPECT_EQ(ui.quick_actions, PlacementSettings{});
    EXPECT_EQ(ui.selection_toolbar, PlacementSettings{});
    EXPECT_EQ(ui.file_context_menu, default_file_context_menu());
    EXPECT_EQ(ui.command_palette, (CommandPaletteSettings{true, true, 12}));

    EXPECT_EQ(deserialize_user_config("ostrels_ui:\n")->ostrels_ui, default_ostrels_ui_settings());
    // Once quick_actions is present, its other fields come from PlacementSettings: no items and no
    // limit.
    auto disabled = deserialize_user_config("ostrels_ui:\n  quick_actions:\n    enabled: false\n")->ostrels_ui;
    EXPECT_EQ(disabled.quick_actions, (PlacementSettings{false, {}, std::nullopt}));

    // The root's "~/n" is kept as written, because reading does not expand the home folder. A
    // missing indexing reads as false, and "True" is accepted as a boolean.
    auto roots = deserialize_user_config("workspaces:\n  roots:\n  - path: ~/n\n  - path: '/x'\n    indexing: True\n")
                     ->workspaces.roots;
    EXPECT_EQ(roots, (std::vector<WorkspaceRoot>{{"~/n", false}, {"/x", true}}));
    EXPECT_TRUE(deserialize_user_config("workspaces:\n  roots:\n")->workspaces.roots.empty());
    EXPECT_TRUE(deserialize_user_config("workspaces:\n  other: 1\n")->workspaces.roots.empty());
}

TEST(UserConfigText, ValuesAreReadByTheirType)
{
    // The field's type decides how a plain scalar is read: 42 and ~ stay text for string fields,
    // while ~ means no value for the optional max_visible. 4294967295 is the largest number a u32
    // holds.
    auto config = *deserialize_user_config(
        "background_indexing: True\nembedding_model: 'open_a_i'\neditor:\n  theme: 42\n  content_width: ~\n"
        "  font_size: 4294967295\nostrels_ui:\n  quick_actions:\n    items: [summarize, summarize, 7]\n"
        "    max_visible: ~\n  shortcuts:\n    a: x\n    a: y\n  unknown: [1, {2: 3}]\n");
    EXPECT_TRUE(config.background_indexing);
    EXPECT_EQ(config.embedding_model, EmbeddingModelType::OpenAI);
    EXPECT_EQ(config.editor.theme, "42");
    EXPECT_EQ(config.editor.content_width, "~");
    EXPECT_EQ(config.editor.font_size, 4294967295u);
    // Repeated items are kept, in the order written.
    EXPECT_EQ(config.ostrels_ui.quick_actions.items, (std::vector<std::string>{"summarize", "summarize", "7"}));
    EXPECT_EQ(config.ostrels_ui.quick_actions.max_visible, std::nullopt);
    // Shortcuts are a map, where the last of two equal keys wins. A repeated struct field fails
    // the read instead.
    EXPECT_EQ(config.ostrels_ui.shortcuts, (OstrelShortcuts{{"a", "y"}}));
    // A limit of zero is a value of its own and must not be taken for "no limit", which is
    // nullopt.
    EXPECT_EQ(deserialize_user_config("ostrels_ui:\n  quick_actions:\n    max_visible: 0\n")
                  ->ostrels_ui.quick_actions.max_visible,
              0u);
    EXPECT_TRUE(deserialize_user_config("x: 1\nx: 2\n")); // repeated keys that name no field
}

TEST(UserConfigText, OneBadValueFailsTheWholeRead)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // Each error is matched as a substring, so some rows give just the telling part. Where a path
    // is given, such as workspaces.roots[0], it leads to the value at fault. 4294967296 is one
    // past the largest u32.
    const Case cases[] = {
        {"~\n", "invalid type: unit value, expected struct UserConfig"},
        {"- a\n", "invalid type: sequence, expected struct UserConfig"},
        {"background_indexing: yes\n", "background_indexing: invalid type: string \"yes\", expected a boolean"},
        {"background_indexing: 'true'\n", "expected a boolean"},
        {"embedding_model: OpenAI\n", "unknown variant `OpenAI`, expected `local` or `open_a_i`"},
        {"embedding_model: Local\n", "unknown variant `Local`"},
        {"embedding_model:\n", "unknown variant ``"},
        {"editor: ~\n", "editor: invalid type: unit value, expected struct EditorSettings"},
        {"editor:\n  font_size: 4294967296\n", "invalid value: integer `4294967296`, expected u32"},
        {"editor:\n  font_size: -1\n", "expected u32"},
        {"editor:\n  font_size: 2.5\n", "expected u32"},
        {"ostrels_ui: ~\n", "expected struct OstrelsUiSettings"},
        {"ostrels_ui:\n  command_palette:\n    recent_limit: 2.5\n", "expected u32"},
        {"ostrels_ui:\n  command_palette:\n    recent_limit: 4294967296\n", "invalid value"},
        {"ostrels_ui:\n  quick_actions:\n    enabled: true\n    enabled: false\n", "duplicate field `enabled`"},
        {"workspaces:\n  roots:\n  - /bare\n", "workspaces.roots[0]: invalid type: string \"/bare\", expected struct WorkspaceRoot"},
        {"workspaces:\n  roots:\n  - indexing: true\n", "workspaces.roots[0]: missing field `path`"},
        {"workspaces:\n  roots: ~\n", "workspaces.roots: invalid type: unit value, expected a sequence"},
        {"workspaces: {}\nworkspaces: {}\n", "duplicate field `workspaces`"},
        {"workspaces:\n  roots:\n  - path: /a\n    path: /b\n", "duplicate field `path`"},
        {"editor: {}\n---\neditor: {}\n", "deserializing from YAML containing more than one document is not supported"},
        {"editor:\n  theme: [dark\n", "line"},
    };
    for (const auto& test_case : cases) {
        auto read = deserialize_user_config(test_case.text);
        // Stops here when a read succeeds, since the next line asks the result for its error.
        ASSERT_FALSE(read) << test_case.text;
        EXPECT_THAT(read.error().message(), HasSubstr(test_case.error)) << test_case.text;
    }
}

TEST(UserConfigText, WrittenSettingsReadBackEqual)
{
    // The strings look like YAML nulls, booleans and numbers, so the writer has to mark them as
    // text. Written plain, the theme 1.50 would be a number, which the tree reader refuses as
    // text.
    UserConfig config;
    config.embeddings_enabled = false;
    config.embedding_model = EmbeddingModelType::OpenAI;
    config.editor = {.font_prose = "null",
                     .font_code = "~",
                     .font_code_ligatures = false,
                     .font_size = 0,
                     .content_width = "true",
                     .code_word_wrap = true,
                     .render_mermaid = false,
                     .theme = "1.50",
                     .defaults_version = 4294967295u};
    // Keys and values that hold YAML's own marks: a colon with a space, a leading "#", an empty
    // key and a leading "- ".
    config.ostrels_ui.shortcuts = {{"z", "Mod-Z"}, {"a: b", "#x"}, {"", "- y"}};
    // The empty item, the line break and the limit of 0 each have to survive the writing as they
    // are.
    config.ostrels_ui.quick_actions = {false, {"", "yes", "line\nbreak"}, 0};
    config.workspaces.roots = {{"~", true}, {"C:\\Users\\x", false}, {" lead", true}};
    auto text = serialize_user_config(config);
    ASSERT_TRUE(text);
    auto read = deserialize_user_config(*text);
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(*read, config);
    // Both readers have to agree on what the writer produces, so the same text is also parsed to a
    // tree and read from there.
    auto tree = yaml::parse(*text);
    ASSERT_TRUE(tree);
    EXPECT_EQ(*deserialize_user_config_tree(*tree), config);
}

// The tree reader differs from the strict one in both directions: nulls that the strict one
// refuses read as empty, and numbers that it takes as text are refused.
TEST(UserConfigTree, NullsAreEmptyAndNumbersAreNoText)
{
    EXPECT_EQ(*deserialize_user_config_tree(*yaml::parse("~\n")), default_user_config());
    EXPECT_TRUE(deserialize_user_config_tree(*yaml::parse("workspaces:\n  roots: ~\n"))->workspaces.roots.empty());
    EXPECT_EQ(deserialize_user_config_tree(*yaml::parse("ostrels_ui: ~\n"))->ostrels_ui, default_ostrels_ui_settings());
    EXPECT_FALSE(deserialize_user_config_tree(*yaml::parse("editor:\n  theme: 42\n")));
    EXPECT_FALSE(deserialize_user_config_tree(*yaml::parse("ostrels_ui:\n  shortcuts:\n    a: 1\n")));
    // A bare tag without a value names the variant too, just as the plain word open_a_i does.
    EXPECT_EQ(deserialize_user_config_tree(*yaml::parse("embedding_model: !open_a_i\n"))->embedding_model,
              EmbeddingModelType::OpenAI);
    // A single root can be read by itself, apart from the config around it. The path alone is
    // enough, but it must be text.
    EXPECT_TRUE(deserialize_workspace_root_tree(*yaml::parse("path: /x\n")));
    EXPECT_FALSE(deserialize_workspace_root_tree(*yaml::parse("path: 5\n")));
}

} // namespace
} // namespace ostrel

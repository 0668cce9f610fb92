// What the salvage rescues of settings texts that the strict reader refuses.

#include <gmock/gmock.h>

#include "settings/salvage_user_config.hpp"
#include "settings/user_config_yaml.hpp"

namespace ostrel {
namespace {

using ::testing::ElementsAre;

TEST(SalvageUserConfig, ATextWithoutSectionsGivesTheDefaults)
{
    for (const char* text : {"", "# comment\n\n", "  indented: 1\n", "- item\n", "\"quoted\": 1\n", "no colon\n"}) {
        auto salvaged = salvage_user_config(text);
        EXPECT_EQ(salvaged.settings, default_user_config()) << text;
        EXPECT_THAT(salvaged.dropped_keys, ElementsAre("<document>")) << text;
    }
}

TEST(SalvageUserConfig, OnlyTheBadSectionIsDropped)
{
    auto salvaged = salvage_user_config("embeddings_enabled: false\r\neditor:\r\n  font_size: big\r\n"
                                        "ostrels_ui:\r\n  shortcuts:\r\n    summarize: Mod-S\r\n"
                                        "workspaces:\r\n  roots:\r\n  - path: /w\r\n");
    EXPECT_THAT(salvaged.dropped_keys, ElementsAre("editor"));
    EXPECT_FALSE(salvaged.settings.embeddings_enabled);
    EXPECT_EQ(salvaged.settings.editor, default_editor_settings());
    EXPECT_EQ(salvaged.settings.ostrels_ui.shortcuts, (OstrelShortcuts{{"summarize", "Mod-S"}}));
    EXPECT_EQ(salvaged.settings.workspaces.roots, (std::vector<WorkspaceRoot>{{"/w", false}}));
}

TEST(SalvageUserConfig, RepeatedSectionsAreTakenInTurn)
{
    auto salvaged = salvage_user_config("background_indexing: false\nbackground_indexing: maybe\n"
                                        "auto_suggest_categories: false\nauto_suggest_categories: true\n");
    EXPECT_THAT(salvaged.dropped_keys, ElementsAre("background_indexing"));
    EXPECT_FALSE(salvaged.settings.background_indexing);
    EXPECT_TRUE(salvaged.settings.auto_suggest_categories); // the later good section wins
}

TEST(SalvageUserConfig, RootsAreRescuedFromAListWithABadEntry)
{
    auto salvaged = salvage_user_config("workspaces:\n  roots:\n  - path: /a\n    indexing: true\n"
                                        "  - indexing: true\n  - path: /c\n");
    EXPECT_THAT(salvaged.dropped_keys, ElementsAre("workspaces (partial)"));
    EXPECT_EQ(salvaged.settings.workspaces.roots, (std::vector<WorkspaceRoot>{{"/a", true}, {"/c", false}}));
}

TEST(SalvageUserConfig, RootsAreRescuedLineByLineFromBrokenIndentation)
{
    auto salvaged = salvage_user_config("editor:\n  theme: dark\nworkspaces:\n  roots:\n    - path: \"D:/Notes\"\n"
                                        "  indexing: true\n   - path: '/x y'\n  -  path: /not-this-form\n"
                                        "    - path: ''\n    - path:/no-space-is-fine\n");
    EXPECT_THAT(salvaged.dropped_keys, ElementsAre("workspaces (partial)"));
    EXPECT_EQ(salvaged.settings.editor.theme, "dark");
    EXPECT_EQ(salvaged.settings.workspaces.roots,
              (std::vector<WorkspaceRoot>{{"D:/Notes", true}, {"/x y", false}, {"/no-space-is-fine", false}}));
}

TEST(SalvageUserConfig, BarePathsRescueNothing)
{
    auto salvaged = salvage_user_config("workspaces:\n  roots:\n  - /a\n  - /b\n");
    EXPECT_THAT(salvaged.dropped_keys, ElementsAre("workspaces"));
    EXPECT_TRUE(salvaged.settings.workspaces.roots.empty());
}

TEST(SalvageUserConfig, IndentedAndQuotedKeysBelongToTheSectionBefore)
{
    // The indented "editor" and the quoted key stay inside the unknown section, which is skipped.
    auto salvaged = salvage_user_config("other:\n editor: [\n'theme': 1\nembeddings_enabled: false\n");
    EXPECT_THAT(salvaged.dropped_keys, ElementsAre("other"));
    EXPECT_FALSE(salvaged.settings.embeddings_enabled);
}

TEST(SalvageUserConfig, AnUnknownKeyPassesAndIsLost)
{
    auto salvaged = salvage_user_config("colour: blue\neditor: [\n");
    EXPECT_THAT(salvaged.dropped_keys, ElementsAre("editor"));
    EXPECT_EQ(salvaged.settings, default_user_config());
}

} // namespace
} // namespace ostrel

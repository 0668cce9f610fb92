// The eight recipe management commands through the dispatcher on a real data folder: the
// refusals of built-in recipes, create, update with a change of id (settings.yaml on disk and
// the chain warning in the log), duplicate, list order and reload.

#include <string>

#include "commands/ostrel_commands_fixture.hpp"
#include "settings/settings_store.hpp"
#include "support/log_capture.hpp"

namespace ostrel::testing {
namespace {

using nlohmann::json;

// Holds only the three keys a recipe needs. The id passed here is what the page claims, which an
// update may override from the name, so several calls below pass one that differs on purpose.
json page_recipe(const std::string& id, const std::string& name, const std::string& template_text = "Do {{content}}")
{
    return {{"id", id}, {"name", name}, {"template", template_text}};
}

TEST_F(OstrelCommandsTest, BuiltInRecipesAndUnknownIdsAreRefused)
{
    start();
    // Row i of this table is answered by row i of texts, and the loop is bounded by this table
    // alone, so a row added here needs its text at the same place there. "Summarize" with a
    // capital is not found because ids are matched by case, and the last row fails on an unclosed
    // block.
    const std::pair<const char*, json> calls[] = {
        {"update_ostrel", {{"id", "summarize"}, {"ost", page_recipe("summarize", "Mine")}}},
        {"delete_ostrel_cmd", {{"id", "summarize"}}},
        {"create_ostrel", {{"ost", page_recipe("summarize", "Mine")}}},
        {"get_ostrel", {{"id", "Summarize"}}},
        {"update_ostrel", {{"id", "nope"}, {"ost", page_recipe("nope", "Nope")}}},
        {"duplicate_ostrel", {{"id", "nope"}}},
        {"delete_ostrel_cmd", {{"id", "nope"}}},
        {"create_ostrel", {{"ost", page_recipe("bad", "Bad", "{{#if x}}")}}},
    };
    const char* texts[] = {
        "Cannot modify builtin ostrel: summarize. Create a copy instead.",
        "Cannot delete builtin ostrel: summarize. It will be restored on next startup.",
        "Ostrel already exists: summarize",
        "Ostrel not found: Summarize",
        "Ostrel not found: nope",
        "Ostrel not found: nope",
        "Ostrel not found: nope",
        "Template validation failed",
    };
    // Taken after start(), when the built-in recipe's file is on disk, and compared after the
    // loop: a refused update or delete must not have touched it.
    std::string builtin_text = read_text(recipe_file("summarize"));
    for (std::size_t i = 0; i < std::size(calls); ++i)
        EXPECT_EQ(refused(calls[i].first, calls[i].second), texts[i]) << calls[i].first << " " << calls[i].second;
    EXPECT_EQ(read_text(recipe_file("summarize")), builtin_text);
    EXPECT_TRUE(ok("get_ostrel", {{"id", "summarize"}})["meta"]["builtin"]);
    EXPECT_EQ(ok("get_output_types"),
              json::array({"text", "traffic_light", "annotations", "json", "list", "playbook_verdicts"}));
}

TEST_F(OstrelCommandsTest, CreateUpdateWithRenameAndDuplicate)
{
    // Set up for the rename further down: my-notes stands twice in one list, translate stands
    // alone in another, and fresh-name, the id the rename will produce, already has a shortcut.
    home.write("data/settings.yaml", "ostrels_ui:\n"
                                     "  quick_actions:\n    items: [my-notes, summarize, my-notes]\n"
                                     "  selection_toolbar:\n    items: [my-notes]\n"
                                     "  file_context_menu:\n    items: [translate]\n"
                                     "  shortcuts:\n    my-notes: Mod-1\n    fresh-name: Mod-2\n    summarize: Mod-S\n");
    // Chains my-notes before that recipe exists, so the later rename finds a template that still
    // points at the old id.
    write_recipe("uses-notes", "id: uses-notes\nname: Uses Notes\ntemplate: '{{chain \"my-notes\"}}'\n");
    start();

    json created = ok("create_ostrel", {{"ost", page_recipe("my-notes", "My Notes")}});
    EXPECT_EQ(created["id"], "my-notes");
    EXPECT_FALSE(created["meta"]["builtin"]);
    EXPECT_TRUE(std::filesystem::exists(recipe_file("my-notes")));

    // The same name keeps the id whatever the object's own id says; settings stay untouched.
    std::string settings_before = read_text(data() / "settings.yaml");
    json same = ok("update_ostrel", {{"id", "my-notes"}, {"ost", page_recipe("other-id", "My Notes", "Again {{content}}")}});
    EXPECT_EQ(same["id"], "my-notes");
    EXPECT_EQ(same["template"], "Again {{content}}");
    EXPECT_EQ(read_text(data() / "settings.yaml"), settings_before);

    LogCapture logs;
    // The id argument picks the stored recipe, and the new id comes from the name: "Fresh Name"
    // becomes fresh-name although the object still says my-notes.
    json renamed = ok("update_ostrel", {{"id", "my-notes"},
                                        {"ost", page_recipe("my-notes", "Fresh Name", "{{chain \"my-notes\"}} {{content}}")}});
    EXPECT_EQ(renamed["id"], "fresh-name");
    EXPECT_FALSE(std::filesystem::exists(recipe_file("my-notes")));
    EXPECT_TRUE(std::filesystem::exists(recipe_file("fresh-name")));
    // Parses the file afresh from the data folder, so the checks see what was written to disk. The
    // ASSERT guards the dereferences that follow.
    auto settings = read_user_config(OstrelConfig(data()));
    ASSERT_TRUE(settings) << settings.error().message();
    // Each occurrence is replaced in its place and duplicates are kept: my-notes, summarize,
    // my-notes becomes fresh-name, summarize, fresh-name.
    EXPECT_EQ(settings->ostrels_ui.quick_actions.items, (std::vector<std::string>{"fresh-name", "summarize", "fresh-name"}));
    EXPECT_EQ(settings->ostrels_ui.selection_toolbar.items, std::vector<std::string>{"fresh-name"});
    EXPECT_EQ(settings->ostrels_ui.file_context_menu.items, std::vector<std::string>{"translate"});
    // Both my-notes (Mod-1) and fresh-name (Mod-2) were bound. The renamed recipe brings its own
    // key along, so Mod-1 replaces Mod-2 and one entry remains.
    EXPECT_EQ(settings->ostrels_ui.shortcuts, (OstrelShortcuts{{"fresh-name", "Mod-1"}, {"summarize", "Mod-S"}}));
    // The renamed recipe chains its own old id too, but only the other recipe is named.
    EXPECT_TRUE(logs.contains("ostrel_lib::commands::ostrels: [ostrels] renamed my-notes -> fresh-name, but it is still "
                              "referenced via {{chain}} in: uses-notes \u2014 update those templates by hand"))
        << ::testing::PrintToString(logs.lines());
    EXPECT_FALSE(logs.contains("failed to update settings.yaml"));

    // A rename that no setting names reads settings.yaml but leaves the file as it was.
    home.write("data/settings.yaml", "# kept as written\nostrels_ui:\n  shortcuts:\n    summarize: Mod-S\n");
    EXPECT_EQ(ok("update_ostrel", {{"id", "fresh-name"}, {"ost", page_recipe("x", "Third")}})["id"], "third");
    // The YAML comment is the probe: writing the parsed settings back out would be likely to lose
    // it, so byte equality shows that no rewrite took place.
    EXPECT_EQ(read_text(data() / "settings.yaml"), "# kept as written\nostrels_ui:\n  shortcuts:\n    summarize: Mod-S\n");

    // A settings file that cannot be changed is a warning; the update stands.
    std::filesystem::remove(data() / "settings.yaml");
    // A directory in the file's place cannot be read or replaced as a file, even by a user whom
    // permission bits would not stop. The remove must come first, since a directory cannot be
    // created over a file.
    std::filesystem::create_directory(data() / "settings.yaml");
    // Drops the lines of the earlier renames, so the checks below can only be met by this one.
    logs.clear();
    EXPECT_EQ(ok("update_ostrel", {{"id", "third"}, {"ost", page_recipe("x", "Fourth")}})["id"], "fourth");
    // The warning is matched in two pieces, leaving open the error text between them.
    EXPECT_TRUE(logs.contains("[ostrels] renamed third -> fourth, but failed to update settings.yaml references: "))
        << ::testing::PrintToString(logs.lines());
    EXPECT_TRUE(logs.contains(" \u2014 placements/shortcuts may need a manual re-save"));

    json copy = ok("duplicate_ostrel", {{"id", "fourth"}});
    EXPECT_EQ(copy["id"], "fourth-copy");
    EXPECT_TRUE(std::filesystem::exists(recipe_file("fourth-copy")));
    json builtin_copy = ok("duplicate_ostrel", {{"id", "summarize"}});
    EXPECT_EQ(builtin_copy["id"], "summarize-copy");
    // A copy of a built-in recipe is an ordinary one with the same template, which is what the
    // refusal to modify built-ins tells the user to make.
    EXPECT_FALSE(builtin_copy["meta"]["builtin"]);
    EXPECT_EQ(ok("get_ostrel", {{"id", "summarize-copy"}})["template"], ok("get_ostrel", {{"id", "summarize"}})["template"]);
}

TEST_F(OstrelCommandsTest, ListsByNameBytesAndReloadCountsTheFolder)
{
    // The two names sort differently by bytes and by letters: 'Z' is 0x5A and 'a' is 0x61, so Zeta
    // precedes alpha here, while an order that ignores case would reverse them.
    write_recipe("alpha", "id: alpha\nname: alpha\ntemplate: t\n");
    write_recipe("zeta", "id: zeta\nname: Zeta\ntemplate: t\n");
    start();
    json listed = ok("list_ostrels");
    std::vector<std::string> names;
    for (const json& recipe : listed)
        names.push_back(recipe["name"]);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << listed;
    auto zeta = std::find(names.begin(), names.end(), "Zeta");
    auto alpha = std::find(names.begin(), names.end(), "alpha");
    ASSERT_NE(zeta, names.end());
    EXPECT_LT(zeta, alpha);

    json before = ok("reload_ostrels");
    EXPECT_EQ(before, listed.size());
    std::filesystem::remove(recipe_file("zeta"));
    // The file was removed behind the application's back, so the count drops by one only if the
    // reload reads the folder again.
    EXPECT_EQ(ok("reload_ostrels"), listed.size() - 1);
    EXPECT_EQ(refused("get_ostrel", {{"id", "zeta"}}), "Ostrel not found: zeta");
    EXPECT_EQ(ok("delete_ostrel_cmd", {{"id", "alpha"}}), nullptr);
    EXPECT_FALSE(std::filesystem::exists(recipe_file("alpha")));
}

} // namespace
} // namespace ostrel::testing

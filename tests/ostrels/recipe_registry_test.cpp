/*
 * Exercises the registry as the layer that keeps a map of recipes in memory in step with a folder
 * of files. `RegistryFolder` holds both sides: a test writes files, calls `start()` to load them,
 * then changes recipes through the registry and checks lookups, disk and error text together.
 * Checks after a refusal look at files and lookups too, since a refused change must leave both as
 * they were. Two tests reach below the registry, to the map's locking and to the text rewriting
 * behind a duplicate, and the last one covers rendering with a language directive.
 */
#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ostrels/builtin/builtin_ostrels.hpp"
#include "ostrels/ostrel_read.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "ostrels/ostrel_storage.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "util/workspace_path.hpp"

namespace ostrel {
namespace {

using testing::LogCapture;
using testing::TempDir;

// The arguments are pasted in unquoted, so each must be valid YAML where it lands. `more` has to
// start at the left margin and end its own last line, as in `meta:\n  builtin: true\n`.
std::string recipe_yaml(const std::string& id, const std::string& name, const std::string& more = "")
{
    return "id: " + id + "\nname: " + name + "\ntemplate: 'Do {{content}}'\n" + more;
}

// `name` and `template_text` are set after the parse, so templates such as `{{shout content}}`
// arrive unchanged. Written as a plain YAML value, a leading `{{` would open a mapping. The id
// does pass through YAML.
Ostrel page_recipe(const std::string& id, const std::string& name, const std::string& template_text = "Do {{content}}")
{
    auto read = parse_ostrel_yaml("id: " + id + "\nname: x\ntemplate: x\n");
    EXPECT_TRUE(read);
    read->name = name;
    read->template_text = template_text;
    return *read;
}

// Files that a test wants loaded must be written before `start()`, and `registry` is null until
// then. `home` is declared first and so is destroyed last, after this holder has let go of the
// registry that works in it.
struct RegistryFolder {
    TempDir home;
    std::shared_ptr<OstrelRegistry> registry;

    std::filesystem::path file(const std::string& name) const { return home / ("ostrels/" + name); }
    void write(const std::string& name, const std::string& text) const { home.write("ostrels/" + name, text); }
    // `ASSERT_TRUE` needs a function that returns void. Its failure ends `start()` only, with
    // `registry` still null.
    void start()
    {
        auto made = init_ostrel_registry(OstrelConfig(home.path()));
        ASSERT_TRUE(made) << made.error().message();
        registry = *made;
    }
    // Takes any result type that converts to bool and has `error()`. A success becomes a fixed
    // phrase, so an expected refusal that did not happen shows up as a plain text difference.
    std::string error_of(const auto& result) const { return result ? std::string("(no error)") : result.error().message(); }
    // The listed ids but those of the built-in recipes, which every load puts in the folder.
    std::vector<std::string> ids() const
    {
        // Filled in the order of the listing, so callers can check sorting as well as content.
        std::vector<std::string> out;
        auto listed = registry->list_registry_ostrels();
        EXPECT_TRUE(listed);
        for (const auto& recipe : *listed) {
            // `begin` and `end` below must come from one and the same object, which this local
            // provides.
            const auto builtins = builtin_ostrels();
            if (std::none_of(builtins.begin(), builtins.end(), [&](const BuiltinOstrel& b) { return b.id == recipe.id; }))
                out.push_back(recipe.id);
        }
        return out;
    }
};

TEST(RecipeRegistry, LoadsTheFolderLastFileWinsAndListsByNameBytes)
{
    RegistryFolder folder;
    folder.write("a-first.yaml", recipe_yaml("same", "First"));
    folder.write("b-second.yaml", recipe_yaml("same", "Second"));
    folder.write("zebra.yaml", recipe_yaml("zebra", "Zebra"));
    folder.write("apple.yml", recipe_yaml("apple", "apple"));
    folder.write("unreadable.yaml", "id: bad\nname: \xFF\ntemplate: t\n");
    // Has to exist before `start()`, since the lines checked below are logged during the load.
    LogCapture logs;
    folder.start();

    EXPECT_FALSE(logs.contains("ostrel_lib::ostrels::registry: Schema validator not available, validation disabled"));
    // The number takes in the built-in recipes as well as the files written above, so it changes
    // when a built-in is added or dropped.
    EXPECT_TRUE(logs.contains("ostrel_lib::ostrels::registry: Loaded 20 ostrels"));
    EXPECT_TRUE(logs.contains("Failed to load ostrel " + path_text(folder.file("unreadable.yaml"))));
    // Both files carry the id `same`. Files are taken in name order, so `b-second.yaml` comes
    // later and replaces the entry from `a-first.yaml`, its source path included.
    EXPECT_EQ(folder.registry->find_ostrel("same")->name, "Second");
    EXPECT_EQ(folder.registry->find_ostrel("same")->source_path, path_text(folder.file("b-second.yaml")));
    // Lookup is exact: a different case is a different id.
    EXPECT_EQ(folder.error_of(folder.registry->find_ostrel("Same")), "Ostrel not found: Same");
    // The names are `Second`, `Zebra` and `apple`. By bytes an upper-case letter comes before any
    // lower-case one, so `apple` is last, although its id would sort first.
    EXPECT_EQ(folder.ids(), (std::vector<std::string>{"same", "zebra", "apple"}));

    // A reload that cannot list the folder keeps the map.
    std::filesystem::remove_all(folder.home / "ostrels");
    folder.home.write("ostrels", "a file in the folder's place");
    EXPECT_FALSE(folder.registry->load_all_ostrels());
    EXPECT_EQ(folder.ids().size(), 3u);

    // Creation fails with the load's error.
    auto failed = init_ostrel_registry(OstrelConfig(folder.home.path()));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message(), "Not a directory (os error 20)");
}

TEST(RecipeRegistry, AddAndRemoveWithTheirRefusals)
{
    RegistryFolder folder;
    folder.write("shipped.yaml", recipe_yaml("shipped", "Shipped", "meta:\n  builtin: true\n"));
    // It has no template and stays out of the map, but its file still occupies the name
    // `broken.yaml`.
    folder.write("broken.yaml", "id: broken\nname: never loads\n");
    folder.start();

    auto added = folder.registry->add_ostrel(page_recipe("mine", "Mine"));
    ASSERT_TRUE(added) << added.error().message();
    EXPECT_FALSE(added->meta.builtin);
    EXPECT_EQ(added->source_path, path_text(folder.file("mine.yaml")));
    EXPECT_TRUE(std::filesystem::exists(folder.file("mine.yaml")));
    EXPECT_EQ(folder.registry->find_ostrel("mine")->name, "Mine");

    // The first two ids are taken in the map. `broken` is not, so that refusal can only come from
    // the file on disk, which would otherwise be overwritten. The last two fail on their
    // templates, one for an unclosed block and one for an unknown helper.
    const std::pair<Ostrel, std::string> refusals[] = {
        {page_recipe("mine", "Again"), "Ostrel already exists: mine"},
        {page_recipe("shipped", "Over a built-in"), "Ostrel already exists: shipped"},
        {page_recipe("broken", "Over a file that did not load"), "Ostrel already exists: broken"},
        {page_recipe("bad", "Bad", "{{#if x}}open"), "Template validation failed"},
        {page_recipe("helper", "Helper", "{{shout content}}"), "Template validation failed"},
    };
    for (const auto& [recipe, message] : refusals) {
        EXPECT_EQ(folder.error_of(folder.registry->add_ostrel(recipe)), message) << recipe.id;
    }
    // A template is refused before anything is left in the folder.
    EXPECT_FALSE(std::filesystem::exists(folder.file("bad.yaml")));
    EXPECT_EQ(folder.registry->find_ostrel("mine")->name, "Mine");
    EXPECT_TRUE(folder.registry->find_ostrel("shipped")->meta.builtin);
    EXPECT_TRUE(read_ostrel_file(folder.file("shipped.yaml"))->meta.builtin);

    // A comparison on data the check lacks is a sound template.
    EXPECT_TRUE(folder.registry->add_ostrel(page_recipe("long", "Long", "{{#if (gt document.word_count 100)}}x{{/if}}")));

    // The flag is enough to refuse: `shipped` is protected by its own `builtin: true`, and its
    // file must survive the attempt.
    EXPECT_EQ(folder.error_of(folder.registry->remove_ostrel("shipped")),
              "Cannot delete builtin ostrel: shipped. It will be restored on next startup.");
    EXPECT_TRUE(std::filesystem::exists(folder.file("shipped.yaml")));
    EXPECT_EQ(folder.error_of(folder.registry->remove_ostrel("nope")), "Ostrel not found: nope");

    ASSERT_TRUE(folder.registry->remove_ostrel("mine"));
    EXPECT_FALSE(std::filesystem::exists(folder.file("mine.yaml")));
    // Deleting the file is not enough: the map entry has to go with it, or the recipe would stay
    // usable until the next load.
    EXPECT_FALSE(folder.registry->find_ostrel("mine"));
    // A file already gone counts as deleted.
    std::filesystem::remove(folder.file("long.yaml"));
    EXPECT_TRUE(folder.registry->remove_ostrel("long"));
}

TEST(RecipeRegistry, ReplaceKeepsOrDerivesTheId)
{
    RegistryFolder folder;
    folder.write("draft.yaml", recipe_yaml("draft", "Draft"));
    folder.write("odd-id.yaml", recipe_yaml("odd-id", "Unrelated name"));
    folder.write("taken.yaml", "id: taken\nname: a file that does not load\n");
    // Flagged as built-in but not in the program's own list. `ids()` filters by that list and not
    // by the flag, so this one still shows up in the listing at the end.
    folder.write("shipped.yaml", recipe_yaml("shipped", "Shipped", "meta:\n  builtin: true\n"));
    folder.start();
    auto& registry = *folder.registry;

    // The new id comes from the name and not from the recipe passed in, whose `ignored` has no
    // effect. Accented letters fold to ASCII, capitals become small, spaces become dashes and the
    // final `!` leaves nothing: `zazolc-gesla-jazn`. File stems, by contrast, would keep the
    // accents.
    auto renamed = registry.replace_ostrel("draft", page_recipe("ignored", "Zażółć gęślą jaźń!"));
    ASSERT_TRUE(renamed) << renamed.error().message();
    EXPECT_EQ(renamed->id, "zazolc-gesla-jazn");
    EXPECT_TRUE(std::filesystem::exists(folder.file("zazolc-gesla-jazn.yaml")));
    // A changed id means a changed file name, so the old file and the old map entry both have to
    // go, or the next load would bring the draft back.
    EXPECT_FALSE(std::filesystem::exists(folder.file("draft.yaml")));
    EXPECT_FALSE(registry.find_ostrel("draft"));
    EXPECT_FALSE(renamed->meta.builtin);

    // Unchanged name: the id stays though it is not the name's slug; nothing is deleted.
    auto same = registry.replace_ostrel("odd-id", page_recipe("x", "Unrelated name", "New {{content}}"));
    ASSERT_TRUE(same);
    EXPECT_EQ(same->id, "odd-id");
    EXPECT_EQ(read_ostrel_file(folder.file("odd-id.yaml"))->template_text, "New {{content}}");

    // A slug held by a file that did not load, or by another recipe, takes the next number.
    EXPECT_EQ(registry.replace_ostrel("odd-id", page_recipe("x", "Taken"))->id, "taken-2");
    // This slug is held by the recipe renamed at the start of the test, so the number 2 is added.
    EXPECT_EQ(registry.replace_ostrel("taken-2", page_recipe("x", "Zazolc gesla jazn"))->id, "zazolc-gesla-jazn-2");
    // A new name whose slug is the current id keeps it.
    EXPECT_EQ(registry.replace_ostrel("zazolc-gesla-jazn-2", page_recipe("x", "Zazolc  Gesla  Jazn  2"))->id, "zazolc-gesla-jazn-2");
    // No ASCII letter or digit at all.
    EXPECT_EQ(registry.replace_ostrel("zazolc-gesla-jazn-2", page_recipe("x", "日本"))->id, "ostrel");
    // This name gives no slug either, and the fallback `ostrel` was taken by the step before, so
    // the numbering applies to the fallback too.
    EXPECT_EQ(registry.replace_ostrel("zazolc-gesla-jazn", page_recipe("x", "——"))->id, "ostrel-2");

    EXPECT_EQ(folder.error_of(registry.replace_ostrel("shipped", page_recipe("x", "Mine now"))),
              "Cannot modify builtin ostrel: shipped. Create a copy instead.");
    EXPECT_EQ(folder.error_of(registry.replace_ostrel("nope", page_recipe("x", "N"))), "Ostrel not found: nope");
    // Validation also guards a replacement. The recipe `ostrel` keeps its name, as the listing
    // below shows.
    EXPECT_EQ(folder.error_of(registry.replace_ostrel("ostrel", page_recipe("x", "Fine", "{{#each}}"))), "Template validation failed");
    // Listed by the bytes of the names: "Shipped", "——" (E2 ...), "日本" (E6 ...).
    EXPECT_EQ(folder.ids(), (std::vector<std::string>{"shipped", "ostrel-2", "ostrel"}));
}

TEST(RecipeRegistry, ReplaceRemovesTheFileTheRecipeCameFromOrChangesNothing)
{
    RegistryFolder folder;
    // Hand-named files: the recipe's file is not the one its id names.
    folder.write("by-hand.yaml", recipe_yaml("hand", "Hand"));
    folder.write("stuck.yaml", recipe_yaml("stuck", "Stuck"));
    folder.write("other.yaml", recipe_yaml("other", "Other"));
    folder.start();
    auto& registry = *folder.registry;

    // The name is unchanged, so the id stays `hand`, but the text is written to the file that the
    // id names. The old file is known only through the recipe's source path.
    auto moved = registry.replace_ostrel("hand", page_recipe("x", "Hand", "Edited"));
    ASSERT_TRUE(moved) << moved.error().message();
    EXPECT_TRUE(std::filesystem::exists(folder.file("hand.yaml")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("by-hand.yaml")));
    // Loading again rebuilds the map from disk, which shows that the folder alone gives the same
    // recipes after the move.
    ASSERT_TRUE(registry.load_all_ostrels());
    EXPECT_EQ(folder.ids(), (std::vector<std::string>{"hand", "other", "stuck"}));

    // When the file the recipe came from cannot go, the update changes nothing: no new file, the
    // old recipe in the map.
    std::filesystem::remove(folder.file("stuck.yaml"));
    // A folder with something in it takes the file's place, so the delete that belongs to the
    // replacement must fail.
    std::filesystem::create_directories(folder.file("stuck.yaml") / "in-the-way");
    auto failed = registry.replace_ostrel("stuck", page_recipe("x", "Renamed"));
    EXPECT_EQ(folder.error_of(failed), "Failed to delete ostrel file: " + path_text(folder.file("stuck.yaml")));
    // The new file must not outlive the failure, or a later load would list both the old recipe
    // and the renamed one.
    EXPECT_FALSE(std::filesystem::exists(folder.file("renamed.yaml")));
    EXPECT_EQ(registry.find_ostrel("stuck")->name, "Stuck");
    EXPECT_FALSE(registry.find_ostrel("renamed"));
}

TEST(RecipeRegistry, DuplicateCopiesTheFileText)
{
    RegistryFolder folder;
    // Holds what a line rewriter could trip over: CR LF line ends, an `id:` inside the template's
    // block text, and a comment between `meta:` and its `builtin` line.
    folder.write("summarize.yaml",
                 "# Summarize\r\n# Shipped summary\r\n\r\nid: summarize\r\nname: Summarize\r\n"
                 "template: |\r\n  id: not this one\r\n  {{content}}\r\n"
                 "meta:\r\n  # shipped with the program\r\n  builtin: true\r\n  version: 1.0.0\r\n");
    // Here `meta` is on one line, so the flag has to be found inside the braces and not on a line
    // of its own.
    folder.write("inline.yaml", recipe_yaml("inline", "Inline", "meta: {builtin: true, author: x}\n"));
    // The quoted key is valid YAML for the reader, but no line starts with `id:`, so the rewriting
    // finds nothing to change.
    folder.write("no-id-line.yaml", "\"id\": noline\nname: No id line\ntemplate: t\n");
    folder.start();
    auto& registry = *folder.registry;

    auto first = registry.duplicate_ostrel_file("summarize");
    ASSERT_TRUE(first) << first.error().message();
    EXPECT_EQ(first->id, "summarize-copy");
    EXPECT_EQ(first->name, "Summarize");
    EXPECT_FALSE(first->meta.builtin);
    EXPECT_EQ(first->template_text, "id: not this one\n{{content}}\n");
    // The copy is made from the text and not from the parsed recipe, so both header lines and the
    // inner comment survive. Only the id and the flag change, and line ends become plain LF.
    EXPECT_EQ(testing::read_text(folder.file("summarize-copy.yaml")),
              "# Summarize\n# Shipped summary\n\nid: summarize-copy\nname: Summarize\n"
              "template: |\n  id: not this one\n  {{content}}\n"
              "meta:\n  # shipped with the program\n  builtin: false\n  version: 1.0.0\n");
    // `summarize-copy` is taken by the first copy, so a number follows the suffix.
    EXPECT_EQ(registry.duplicate_ostrel_file("summarize")->id, "summarize-copy-2");
    EXPECT_TRUE(registry.find_ostrel("summarize")->meta.builtin);

    auto inline_copy = registry.duplicate_ostrel_file("inline");
    ASSERT_TRUE(inline_copy);
    EXPECT_FALSE(inline_copy->meta.builtin);
    EXPECT_EQ(inline_copy->meta.author, "x");

    // A copy that keeps the source's id is refused and leaves nothing behind.
    EXPECT_EQ(folder.error_of(registry.duplicate_ostrel_file("noline")), "Ostrel not found: noline-copy");
    EXPECT_FALSE(std::filesystem::exists(folder.file("noline-copy.yaml")));
    // The copy's text still said `noline`. Had it been stored under that id, it would have taken
    // the source's place in the map, so the path shows that the original entry is untouched.
    EXPECT_EQ(registry.find_ostrel("noline")->source_path, path_text(folder.file("no-id-line.yaml")));
    EXPECT_EQ(folder.error_of(registry.duplicate_ostrel_file("nope")), "Ostrel not found: nope");

    // A recipe stored without a file has nothing to copy; an unreadable source names its path.
    std::filesystem::remove(folder.file("inline.yaml"));
    EXPECT_EQ(folder.error_of(registry.duplicate_ostrel_file("inline")),
              "Failed to read source ostrel: " + path_text(folder.file("inline.yaml")));
}

TEST(RecipeRegistry, AMapLeftByAFailedWriterRefusesEveryUse)
{
    // Uses the map directly, without a registry or files. The first write succeeds, so the later
    // refusals come from the exception alone.
    RecipeMap map;
    EXPECT_TRUE(map.write([](RecipeMap::Map& recipes) { recipes["a"].id = "a"; }));
    // The exception passes through `write` to the caller, and the map remembers that a writer did
    // not finish. Its content could be half changed, so it is withheld from then on.
    try {
        (void)map.write([](RecipeMap::Map&) -> int { throw std::runtime_error("writer died"); });
    } catch (const std::runtime_error&) {
    }
    auto read = map.read([](const RecipeMap::Map& recipes) { return recipes.size(); });
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message(), "Failed to acquire read lock");
    // Even a writer that would empty the map is turned away, so nothing done through `write`
    // brings it back into use.
    auto written = map.write([](RecipeMap::Map& recipes) { recipes.clear(); });
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message(), "Failed to acquire write lock");
}

TEST(RecipeRegistry, DuplicateLineRewriting)
{
    // Only the first `id:` at the left margin changes, and of two `broken_reasons` lines the first
    // goes and the second stays. In a block `meta` just the first `builtin` line turns false; the
    // one under `ui` and the one in the template text are left alone. In a one-line `meta` both
    // flags turn false, and `builtin:true` gains a space. A text without a final line break does
    // not get one.
    const std::pair<std::string, std::string> cases[] = {
        {"id: a\nname: A\n", "id: n\nname: A\n"},
        {"id: a\r\nname: A", "id: n\nname: A"},
        {"name: A\nbroken_reasons: [x]\nbroken_reasons:\nid: a\nid: b\n", "name: A\nbroken_reasons:\nid: n\nid: b\n"},
        {"meta:\n  author: me\n  builtin: true\n  builtin: true\nui: {}\n  builtin: true\n",
         "meta:\n  author: me\n  builtin: false\n  builtin: true\nui: {}\n  builtin: true\n"},
        {"meta: {builtin: true, x: {builtin:true}}\n", "meta: {builtin: false, x: {builtin: false}}\n"},
        {"template: |\n  builtin: true\n", "template: |\n  builtin: true\n"},
    };
    for (const auto& [source, copy] : cases)
        EXPECT_EQ(duplicate_recipe_text(source, "n"), copy) << source;
}

TEST(RecipeRegistry, RenderAppendsTheLanguageDirective)
{
    RegistryFolder folder;
    // The quotes keep the two trailing blanks in the system text, which later shows when the text
    // is trimmed and when it is not.
    folder.write("brief.yaml", recipe_yaml("brief", "Brief", "system: 'Be brief.  '\n"));
    folder.write("plain.yaml", recipe_yaml("plain", "Plain"));
    folder.start();
    auto& registry = *folder.registry;

    // `document` is pasted right after the content member, so it is either empty or starts with a
    // comma.
    auto context_with = [](const std::string& document) {
        auto context = deserialize_execution_context(nlohmann::ordered_json::parse("{\"content\":\"C\"" + document + "}"));
        EXPECT_TRUE(context);
        return *context;
    };
    // A recipe without a system text gives `(none)`, which keeps it apart from one whose system
    // text is empty.
    auto system_of = [&](const std::string& id, const std::string& document) {
        auto rendered = registry.render(id, context_with(document));
        EXPECT_TRUE(rendered) << rendered.error().message();
        return rendered && rendered->system ? *rendered->system : std::string("(none)");
    };

    // With no directive set, the system text passes through untouched, trailing blanks included.
    EXPECT_EQ(system_of("brief", ""), "Be brief.  ");
    registry.set_language_directive("{{#if language_name}}Answer in {{language_name}}.{{else}}Answer in the content's language.{{/if}}\n");
    // ` PL ` is trimmed and matched in any case. `pt` and `pl-PL` yield no language name, so they
    // take the `else` branch, as do a document without a language and no document at all. When the
    // directive is joined on, the trailing blanks of the system text go and one blank line parts
    // the two.
    const std::pair<std::string, std::string> cases[] = {
        {R"(,"document":{"id":"d","title":"T","language":" PL "})", "Be brief.\n\nAnswer in Polish."},
        {R"(,"document":{"id":"d","title":"T","language":"de"})", "Be brief.\n\nAnswer in German."},
        {R"(,"document":{"id":"d","title":"T","language":"pt"})", "Be brief.\n\nAnswer in the content's language."},
        {R"(,"document":{"id":"d","title":"T","language":"pl-PL"})", "Be brief.\n\nAnswer in the content's language."},
        {R"(,"document":{"id":"d","title":"T"})", "Be brief.\n\nAnswer in the content's language."},
        {"", "Be brief.\n\nAnswer in the content's language."},
    };
    for (const auto& [document, system] : cases)
        EXPECT_EQ(system_of("brief", document), system) << document;
    // Without a system text of its own, the recipe gets the directive alone, with no blank line in
    // front.
    EXPECT_EQ(system_of("plain", R"(,"document":{"id":"d","title":"T","language":"it"})"), "Answer in Italian.");
    // The directive goes into the system text only; the prompt is the template with `C` filled in.
    EXPECT_EQ(registry.render("plain", context_with(""))->prompt, "Do C");

    // A directive of nothing but white space counts as none, so the untrimmed system text comes
    // back.
    registry.set_language_directive("  \n ");
    EXPECT_EQ(system_of("brief", ""), "Be brief.  ");
    EXPECT_EQ(system_of("plain", ""), "(none)");
    {
        LogCapture logs;
        // Setting a broken template is not refused. It fails at each render, which logs the error
        // and goes on without a directive, so the recipe itself still renders.
        registry.set_language_directive("{{#if}}");
        EXPECT_EQ(system_of("plain", ""), "(none)");
        EXPECT_TRUE(logs.contains("Failed to render language directive: Failed to render template string"));
    }
    EXPECT_EQ(folder.error_of(registry.render("nope", context_with(""))), "Ostrel not found: nope");

    // A preview takes the template text directly, so no recipe with that text has to be stored
    // first.
    EXPECT_EQ(*registry.preview_ostrel_template("[{{content}}] {{document.title}}", context_with(R"(,"document":{"id":"d","title":"T"})")),
              "[C] T");
    EXPECT_EQ(folder.error_of(registry.preview_ostrel_template("{{gt content 1}}", context_with(""))), "Failed to render template string");
}

} // namespace
} // namespace ostrel

// The nine prompt commands through the real dispatcher, over a registry on a real data folder:
// validation with the texts the page shows, what an override stores, and the overlay's life from
// no file through a saved one to a damaged or legacy file moved aside.

#include <gtest/gtest.h>

#include <fstream>

#include "app/dispatcher.hpp"
#include "commands/prompts.hpp"
#include "prompts/prompt_registry.hpp"
#include "support/dispatch_call.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

using nlohmann::json;
using prompts::PromptRegistry;

// A test that needs an overlay file puts it in place first and then calls start(), because the
// registry is loaded there; the constructor makes the data folder but no file. Commands go through
// call() or ok(), which need the dispatcher that start() builds.
class PromptCommandsTest : public ::testing::Test {
protected:
    // The path is built from home, so home has to stay declared above overlay: members are
    // initialised in the order of their declaration.
    PromptCommandsTest() : overlay(home / "data" / "prompts.yaml")
    {
        std::filesystem::create_directories(home / "data");
    }
    ~PromptCommandsTest() override
    {
        // The dispatcher was built on *app, so it goes first. Both are gone before the members are
        // destroyed, home and its temporary folder among them.
        dispatcher.reset();
        app.reset();
    }

    // Starts the registry as start-up does, over whatever the data folder holds by then.
    void start()
    {
        AppPaths paths;
        paths.data_dir = home / "data";
        paths.config_dir = home / "config";
        app = std::make_unique<App>(std::make_unique<QueueMainLoop>(), paths, std::vector<std::string>{}, home.path());
        // The overlay is read here, so a file the test wants found must be on disk by now. A
        // damaged one still yields a registry, which TheOverlayLifeCycle relies on.
        auto registry = PromptRegistry::load(overlay);
        ASSERT_TRUE(registry) << registry.error().message();
        app->services().manage(*registry);
        CommandHandlers handlers;
        bind_prompts_commands(handlers);
        dispatcher = std::make_unique<Dispatcher>(*app, std::move(handlers));
    }

    // Returns the answer unjudged, which suits calls that should be refused; ok() builds on it for
    // calls that must succeed.
    testing::Answer call(const std::string& command, const json& args = json::object())
    {
        return testing::dispatch_and_wait(*dispatcher, command, args);
    }

    // EXPECT_TRUE records a failure and lets the test go on, so this method can return a value;
    // ASSERT_TRUE compiles only in functions that return void.
    json ok(const std::string& command, const json& args = json::object())
    {
        auto answer = call(command, args);
        EXPECT_TRUE(answer.ok) << command << " " << args << ": " << answer.value;
        return answer.value;
    }

    // at() throws std::out_of_range for an id that is not built in, so a mistyped id fails the
    // test instead of comparing with an empty text.
    std::string builtin_system(const char* id) { return prompts::builtin_prompt_config().prompts.at(id).system; }
    bool overlay_exists() const { return std::filesystem::exists(overlay); }

    testing::TempDir home;
    std::filesystem::path overlay;
    std::unique_ptr<App> app;
    std::unique_ptr<Dispatcher> dispatcher;
};

TEST_F(PromptCommandsTest, InvalidOverridesAreRefusedAndNothingIsWritten)
{
    start();
    // Ids match by case, so Inline-Insert is unknown. A user text of blanks counts as empty where
    // the prompt sends its content through it. Placeholders are matched by form: {{ content }}
    // does not stand in for {{{content}}}, and {{ index }} with inner spaces does not count as
    // {{index}}. An absent system key and one of the wrong type get different texts.
    struct Case {
        json args;
        std::string refusal;
    } cases[] = {
        {{{"id", "no-such-prompt"}, {"system", "x"}}, "Unknown prompt: no-such-prompt"},
        {{{"id", "Inline-Insert"}, {"system", "x"}}, "Unknown prompt: Inline-Insert"},
        {{{"id", "inline-insert"}, {"system", "{{#if a}}open"}},
         "Template does not parse as Handlebars: unclosed block `if` opened at line 1 column 1"},
        {{{"id", "inline-insert"}, {"system", "{{#foo}}x{{/foo}}"}},
         "Template does not parse as Handlebars: unknown block helper `foo` at line 1 column 1"},
        {{{"id", "inline-insert"}, {"system", "ok"}, {"user", "{{/if}}"}},
         "User template does not parse as Handlebars: `{{/if}}` at line 1 column 1 closes no open block"},
        {{{"id", "bootstrap-memory"}, {"system", "ok"}, {"user", "  \n\t"}},
         "The user message template cannot be empty - this prompt sends the document content through it"},
        {{{"id", "bootstrap-memory"}, {"system", "ok"}, {"user", "Classify {{ content }}"}},
         "User template is missing the required placeholder {{{content}}} - the app fills it at runtime and the feature depends on it"},
        {{{"id", "remediation"}, {"system", "ok"}, {"user", "{{{anchored_text}}}"}},
         "User template is missing the required placeholder {{{comment}}} - the app fills it at runtime and the feature depends on it"},
        {{{"id", "batch-map-suffix"}, {"system", "part {{ index }} of {{total}}"}},
         "Template is missing the required placeholder {{index}} - the app fills it at runtime and other features depend on it"},
        {{{"id", "document-chat"}, {"system", "no tools"}},
         "Template is missing the required placeholder {{tools_overview}} - the app fills it at runtime and other features depend on it"},
        {{{"id", "inline-insert"}}, "invalid args `system` for command `set_prompt_override`: command set_prompt_override missing required key system"},
        {{{"id", "inline-insert"}, {"system", 5}}, "invalid args `system` for command `set_prompt_override`: invalid type: integer `5`, expected a string"},
    };
    for (const auto& c : cases) {
        auto answer = call("set_prompt_override", c.args);
        // The test stops at the first override that is accepted, since a stored one would leave a
        // file behind and upset the overlay_exists() checks of the later cases.
        ASSERT_FALSE(answer.ok) << c.args;
        EXPECT_EQ(answer.refusal(), c.refusal) << c.args;
        EXPECT_FALSE(overlay_exists()) << c.args;
    }
    // Mentions that count: {{#if P}} and the triple form.
    ok("set_prompt_override", {{"id", "batch-map-suffix"}, {"system", "{{#if index}}i{{/if}} of {{total}}"}});
    ok("set_prompt_override", {{"id", "bootstrap-memory"}, {"system", "s"}, {"user", "{{{content}}}"}});
    // The same check turns true once an override is accepted, which shows that the earlier cases
    // looked at the path the command writes to.
    EXPECT_TRUE(overlay_exists());
}

TEST_F(PromptCommandsTest, AnOverrideStoresOnlyWhatDiffers)
{
    start();
    EXPECT_EQ(ok("get_prompts_overlay_state"), "none");
    // A null user means no override of the user template: the entry holds the system text alone,
    // and override_user comes back as null below.
    ok("set_prompt_override", {{"id", "inline-insert"}, {"system", "Mine"}, {"user", nullptr}});
    ok("set_prompt_override", {{"id", "batch-playbook-head"}, {"system", "<p>{{{playbook}}}</p>\n"}});
    EXPECT_EQ(ok("get_prompts_overlay_state"), "ok");
    EXPECT_EQ(ok("get_prompt", {{"id", "inline-insert"}}), "Mine");

    auto details = ok("get_prompt_details", {{"id", "inline-insert"}});
    auto built_in = prompts::builtin_prompt_config().prompts.at("inline-insert");
    // The whole object is compared, so a field added to the answer fails here until it is listed.
    // The order of the keys does not matter, as nlohmann::json sorts them.
    EXPECT_EQ(details, (json{{"id", "inline-insert"},
                             {"description", built_in.description},
                             {"default_system", built_in.system},
                             {"override_system", "Mine"},
                             {"default_user", *built_in.user},
                             {"override_user", nullptr},
                             {"is_customized", true},
                             {"required_placeholders", json::array()},
                             {"required_user_placeholders", {"instruction"}},
                             {"name", "Write at the caret"}}));

    auto list = ok("list_prompts");
    ASSERT_EQ(list.size(), 15u);
    std::set<std::string> customized;
    for (const auto& summary : list) {
        EXPECT_EQ(summary["language"], "en");
        // The user knows each prompt by a name of its own, and reads what it is for.
        EXPECT_FALSE(summary["name"].get<std::string>().empty()) << summary["id"];
        EXPECT_NE(summary["name"], summary["id"]);
        if (summary["is_customized"])
            customized.insert(summary["id"]);
    }
    // Two of the 15 prompts were overridden, and the set makes the check independent of the order
    // in which list_prompts names them.
    EXPECT_EQ(customized, (std::set<std::string>{"batch-playbook-head", "inline-insert"}));

    // The built-in text again removes the entry; the last one takes the file with it.
    ok("set_prompt_override", {{"id", "inline-insert"}, {"system", builtin_system("inline-insert")}});
    auto after = ok("get_prompt_details", {{"id", "inline-insert"}});
    EXPECT_EQ(after["override_system"], nullptr);
    EXPECT_EQ(after["is_customized"], false);
    // The file outlives the removed entry because batch-playbook-head still has one; the reset
    // below takes that last entry away.
    EXPECT_TRUE(overlay_exists());
    ok("reset_prompt_override", {{"id", "batch-playbook-head"}});
    EXPECT_FALSE(overlay_exists());
    EXPECT_EQ(ok("get_prompts_overlay_state"), "none");

    // A user template where the built-in prompt has none, even an empty one, is kept.
    ok("set_prompt_override", {{"id", "document-chat"}, {"system", builtin_system("document-chat")}, {"user", ""}});
    // The system text equals the built-in one and is not stored, while the user text "" differs
    // from a built-in user that is absent. The entry therefore exists for an empty string alone,
    // so empty and absent must not be treated alike.
    auto chat = ok("get_prompt_details", {{"id", "document-chat"}});
    EXPECT_EQ(chat["override_system"], nullptr);
    EXPECT_EQ(chat["default_user"], nullptr);
    EXPECT_EQ(chat["override_user"], "");
    EXPECT_EQ(chat["required_placeholders"], json({"tools_overview"}));

    // The two commands word the refusal of an unknown id differently, so neither text can be
    // replaced by the other.
    EXPECT_EQ(call("get_prompt", {{"id", "nope"}}).refusal(), "Prompt not found: nope");
    EXPECT_EQ(call("get_prompt_details", {{"id", "nope"}}).refusal(), "Unknown prompt: nope");
    EXPECT_EQ(ok("get_prompts_config_path"), overlay.string());
}

TEST_F(PromptCommandsTest, TheOverlayLifeCycle)
{
    // A damaged file: loaded as invalid and left alone until a write moves it aside.
    std::filesystem::create_directories(overlay.parent_path());
    {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before start() reads it.
        std::ofstream(overlay) << "prompts: [oops\n";
    }
    start();
    EXPECT_EQ(ok("get_prompts_overlay_state"), "invalid");
    // The answer counts the prompts in effect, not the entries of the file, so an unreadable
    // overlay still gives 15 built-in prompts.
    EXPECT_EQ(ok("reload_prompts"), 15);
    EXPECT_EQ(testing::read_text(overlay), "prompts: [oops\n");
    // The first write after the damage: the old text moves to prompts.yaml.bak and a new file with
    // this one entry takes its place, which turns the state from invalid to ok.
    ok("set_prompt_override", {{"id", "agent-final-answer"}, {"system", "Stop now."}});
    EXPECT_EQ(testing::read_text(overlay.string() + ".bak"), "prompts: [oops\n");
    EXPECT_EQ(ok("get_prompts_overlay_state"), "ok");
    EXPECT_EQ(ok("get_prompt", {{"id", "agent-final-answer"}}), "Stop now.");

    // A full copy from an older build, edited in by hand: ignored, then archived by a restore.
    {
        // The description field marks the entry as part of a full copy. Because of it the system
        // text in the same entry is ignored as well, and get_prompt answers with the built-in
        // text.
        std::ofstream(overlay) << "version: 1\nprompts:\n  agent-final-answer:\n    description: old\n    system: Old copy.\n";
    }
    EXPECT_EQ(ok("reload_prompts"), 15);
    EXPECT_EQ(ok("get_prompts_overlay_state"), "legacy");
    EXPECT_EQ(ok("get_prompt", {{"id", "agent-final-answer"}}), builtin_system("agent-final-answer"));
    // The restore archives the legacy file under a name of its own, .legacy.bak, so the .bak made
    // earlier in this test is not its target.
    EXPECT_EQ(ok("restore_default_prompts"), 15);
    EXPECT_EQ(ok("get_prompts_overlay_state"), "none");
    EXPECT_FALSE(overlay_exists());
    EXPECT_NE(testing::read_text(overlay.string() + ".legacy.bak").find("Old copy."), std::string::npos);

    // Removing an override while the file is damaged moves it aside and leaves no overlay.
    {
        // YAML does not allow a tab as indentation, so this text cannot be parsed.
        std::ofstream(overlay) << "\t- not yaml\n";
    }
    ok("reload_prompts");
    // The damaged file gives no entries to keep, so once it is moved aside there is nothing to
    // write and no new prompts.yaml appears.
    ok("reset_prompt_override", {{"id", "inline-insert"}});
    EXPECT_FALSE(overlay_exists());
    EXPECT_EQ(ok("get_prompts_overlay_state"), "none");
}

} // namespace
} // namespace ostrel

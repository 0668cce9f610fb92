/*
 * Builds a fresh program instance for a test and sends commands through its dispatcher. start()
 * loads the registries from a folder under home, opens the database, hands all of them to the
 * app's services and creates the dispatcher last; ok() and refused() both go through call(). The
 * fixture and the services share the same registry objects, so a recipe written after start()
 * reaches the commands once the test calls load_all_ostrels() on registry. Only the path helpers
 * and write_recipe() work before start().
 */
#pragma once

// The run commands through the real dispatcher, over what start-up builds for them: the recipe
// registry of a real data folder with the language directive of the built-in prompts, the prompt
// registry, a real database file and the local chat engine as start-up registers it (with an
// empty models folder unless a test installs the tiny model).

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/dispatcher.hpp"
#include "app/local_engine_startup.hpp"
#include "commands/ostrel_run.hpp"
#include "database/database.hpp"
#include "engine/sidecar_program.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "platform/child_process.hpp"
#include "prompts/prompt_registry.hpp"
#include "settings/ostrel_config.hpp"
#include "shell/app.hpp"
#include "support/database_probe.hpp"
#include "support/dispatch_call.hpp"
#include "support/temp_dir.hpp"
#include "support/tiny_model.hpp"

namespace ostrel::testing {

class OstrelRunTest : public ::testing::Test {
protected:
    ~OstrelRunTest() override
    {
        // app is still null when a test never called start(), so there are no engines to stop.
        if (app)
            stop_local_engines(*app);
        // The dispatcher was built on *app, so it goes before the app does.
        dispatcher.reset();
        app.reset();
        platform::kill_all_children();
    }

    std::filesystem::path data() const { return home.path() / "data"; }
    std::filesystem::path models() const { return data() / "models"; }
    void write_recipe(const std::string& id, const std::string& text) const { home.write("data/ostrels/" + id + ".yaml", text); }

    // A failed ASSERT only returns from this function, and the test would carry on with null
    // members; callers wrap the call in ASSERT_NO_FATAL_FAILURE to end there.
    void start()
    {
        std::filesystem::create_directories(data());
        app = std::make_unique<App>(std::make_unique<QueueMainLoop>(), AppPaths{data(), home.path() / "config", ""},
                                    std::vector<std::string>{}, home.path());
        auto config = std::make_shared<OstrelConfig>(data());
        auto made = init_ostrel_registry(*config);
        ASSERT_TRUE(made) << made.error().message();
        registry = *made;
        auto loaded = prompts::PromptRegistry::load(data() / "prompts.yaml");
        ASSERT_TRUE(loaded) << loaded.error().message();
        prompt_registry = *loaded;
        auto directive = prompt_registry->get_prompt_texts(prompts::PromptId::OstrelLanguageDirective);
        ASSERT_TRUE(directive) << directive.error().message();
        registry->set_language_directive(*directive);
        db = open_or_die(data() / "ostrel.db");
        ASSERT_TRUE(db);
        // This machine has no graphics device to offload to.
        exec(*db, "INSERT INTO settings (key, value) VALUES ('local_runtime_device', 'cpu')");
        app->services().manage(config);
        app->services().manage(registry);
        app->services().manage(prompt_registry);
        app->services().manage(db);
        app->services().manage(std::make_shared<engine::SidecarProgram>(
            engine::SidecarProgram{llama_server_binary(), {"--threads", "1"}}));
        register_local_engines(*app, *db);
        CommandHandlers handlers;
        bind_ostrel_run_commands(handlers);
        dispatcher = std::make_unique<Dispatcher>(*app, std::move(handlers));
    }

    // A document of the index whose file holds `text`.
    void index_document(const std::string& id, const std::string& text)
    {
        const auto path = home.write("notes/" + id + ".md", text);
        exec(*db, "INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title) VALUES ('" +
                      id + "', '" + path.string() + "', '" + id + ".md', 'h', '2026-01-01T00:00:00Z', 'T')");
    }

    Answer call(const std::string& command, const nlohmann::json& args)
    {
        return dispatch_and_wait(*dispatcher, command, args);
    }

    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value:
    // after a failure the test goes on with whatever came back. The arguments are cut to 300
    // characters since some tests send documents of 400000.
    nlohmann::json ok(const std::string& command, const nlohmann::json& args)
    {
        auto answer = call(command, args);
        EXPECT_TRUE(answer.ok) << command << " " << args.dump().substr(0, 300) << ": " << answer.value;
        return answer.value;
    }

    std::string refused(const std::string& command, const nlohmann::json& args)
    {
        auto answer = call(command, args);
        EXPECT_FALSE(answer.ok) << command << " " << args.dump().substr(0, 300) << " answered " << answer.value;
        return answer.refusal();
    }

    // Declared first and so destroyed last: the folder outlives the database and everything else
    // that works in it.
    TempDir home;
    std::shared_ptr<OstrelRegistry> registry;
    std::shared_ptr<prompts::PromptRegistry> prompt_registry;
    std::shared_ptr<Database> db;
    std::unique_ptr<App> app;
    std::unique_ptr<Dispatcher> dispatcher;
};

} // namespace ostrel::testing

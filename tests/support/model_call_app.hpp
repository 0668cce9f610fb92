#pragma once

// An installation for the tests of the one-shot model commands: a data folder with its settings
// (one workspace root), database, write guard, prompt registry and recipe registry; an in-process
// App whose dispatcher has every command bound; the loopback fake of the cloud proxy registered
// as the cloud's origin; and, on request, the local engines as start-up registers them, on the
// build's llama-server with the tiny model installed as "tiny-chat".
//
// Header only: each test program that uses it links the frame (ostrel_app, ostrel_commands), the
// fakes and the engine fixtures.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/bind_commands.hpp"
#include "app/dispatcher.hpp"
#include "app/local_engine_startup.hpp"
#include "database/database.hpp"
#include "database/vector_extension.hpp"
#include "engine/sidecar_program.hpp"
#include "fakes/fake_server.hpp"
#include "filesystem/settings_workspace_roots.hpp"
#include "filesystem/write_guard.hpp"
#include "net/remote_origins.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "platform/child_process.hpp"
#include "prompts/prompt_registry.hpp"
#include "runtime/cancel_registry.hpp"
#include "runtime/main_loop.hpp"
#include "settings/ostrel_config.hpp"
#include "shell/app.hpp"
#include "support/dispatch_call.hpp"
#include "support/temp_dir.hpp"
#include "support/tiny_model.hpp"

namespace ostrel::testing {

inline constexpr const char* kCloudRoute = "/api/llm/completion";

// The cloud proxy's answer carrying `text`.
inline fakes::ScriptedReply cloud_answer(const std::string& text, const char* stop_reason = "end_turn")
{
    return fakes::ScriptedReply::json(200, {{"content", {{{"type", "text"}, {"text", text}}}},
                                            {"model", "claude-test"},
                                            {"stop_reason", stop_reason},
                                            {"usage", {{"input_tokens", 12}, {"output_tokens", 5}}}});
}

class ModelCallTest : public ::testing::Test {
protected:
    ModelCallTest()
    {
        std::filesystem::create_directories(data_dir());
        std::filesystem::create_directories(workspace());
        home.write("data/settings.yaml", "workspaces:\n  roots:\n  - path: " + workspace().string() +
                                             "\n    indexing: false\n");
        auto registered = register_vector_extension();
        EXPECT_TRUE(registered) << registered.error().message();

        config = std::make_shared<OstrelConfig>(new_app_config(data_dir()));
        auto opened = open_database(config->database_path());
        EXPECT_TRUE(opened) << opened.error().message();
        database = *opened;
        WriteGuardConfig guard_config;
        guard_config.app_data_dir = config->app_data_dir();
        guard_config.workspace_roots = settings_workspace_roots(config);
        guard = std::shared_ptr<WriteGuard>(
            load_write_guard(config->app_data_dir() / "gesture-opens.json", std::move(guard_config)));
        auto loaded = prompts::PromptRegistry::load(data_dir() / "prompts.yaml");
        EXPECT_TRUE(loaded) << loaded.error().message();
        prompt_registry = *loaded;
        auto recipes = init_ostrel_registry(*config);
        EXPECT_TRUE(recipes) << recipes.error().message();
        recipe_registry = *recipes;

        app = std::make_unique<App>(std::make_unique<QueueMainLoop>(), AppPaths{data_dir(), home / "config", ""},
                                    std::vector<std::string>{}, home.path());
        app->services().manage(config);
        app->services().manage(database);
        app->services().manage(guard);
        app->services().manage(prompt_registry);
        app->services().manage(recipe_registry);
        app->services().manage(std::make_shared<CancelRegistry>());
        auto origins = std::make_shared<net::RemoteOrigins>(net::built_in_remote_origins());
        origins->cloud = cloud.origin();
        app->services().manage(origins);
        dispatcher = std::make_unique<Dispatcher>(*app, bind_all_commands());
    }

    ~ModelCallTest() override
    {
        if (m_engines)
            stop_local_engines(*app);
        dispatcher.reset();
        app.reset();
        platform::kill_all_children();
    }

    // The chat engine and the embedding engine as start-up registers them, with the tiny model
    // (or its twin that ends its answers) installed as the chat model "tiny-chat"; with `metrics`
    // the server also answers /metrics (support/server_activity.hpp reads it).
    void start_local_engines(bool ends_answers = false, bool metrics = false)
    {
        install_tiny_model(data_dir() / "models", {.id = "tiny-chat", .role = "chat", .ends_answers = ends_answers});
        std::vector<std::string> server_args{"--threads", "1"};
        if (metrics)
            server_args.push_back("--metrics");
        app->services().manage(std::make_shared<engine::SidecarProgram>(
            engine::SidecarProgram{llama_server_binary(), std::move(server_args)}));
        register_local_engines(*app, *database);
        m_engines = true;
    }

    Answer call(const std::string& command, const nlohmann::json& args)
    {
        return dispatch_and_wait(*dispatcher, command, args);
    }
    nlohmann::json ok(const std::string& command, const nlohmann::json& args)
    {
        auto answer = call(command, args);
        EXPECT_TRUE(answer.ok) << command << " " << args << ": " << answer.value;
        return answer.value;
    }
    std::string refused(const std::string& command, const nlohmann::json& args)
    {
        auto answer = call(command, args);
        EXPECT_FALSE(answer.ok) << command << " " << args << " answered " << answer.value;
        return answer.refusal();
    }

    // The bodies of the requests the fake cloud proxy received, parsed with their keys in order.
    std::vector<nlohmann::ordered_json> cloud_bodies() const
    {
        std::vector<nlohmann::ordered_json> bodies;
        for (const auto& request : cloud.requests())
            bodies.push_back(request.json());
        return bodies;
    }

    std::filesystem::path data_dir() const { return home / "data"; }
    std::filesystem::path workspace() const { return home / "workspace"; }

    TempDir home;
    fakes::FakeServer cloud;
    std::shared_ptr<OstrelConfig> config;
    std::shared_ptr<Database> database;
    std::shared_ptr<WriteGuard> guard;
    std::shared_ptr<prompts::PromptRegistry> prompt_registry;
    std::shared_ptr<OstrelRegistry> recipe_registry;
    std::unique_ptr<App> app;
    std::unique_ptr<Dispatcher> dispatcher;

private:
    bool m_engines = false;
};

} // namespace ostrel::testing

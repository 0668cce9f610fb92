#pragma once

// An installation for the tools that reach beyond the document: a data folder with settings (one
// workspace root), a real database file, recipes written as files into the recipe folder and
// read by the real registry, an App with the loopback fake of the cloud proxy as the cloud's
// origin, and on request the local engines on the build's llama-server with the tiny model.
// `turn()` lends one chat turn's state to execute_tool_call, as the turn loop does.

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/local_engine_startup.hpp"
#include "chat_tools/tool_dispatch.hpp"
#include "database/database.hpp"
#include "database/vector_extension.hpp"
#include "engine/sidecar_program.hpp"
#include "fakes/fake_server.hpp"
#include "net/remote_origins.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "platform/child_process.hpp"
#include "providers/provider_factory.hpp"
#include "runtime/main_loop.hpp"
#include "settings/ostrel_config.hpp"
#include "shell/app.hpp"
#include "support/temp_dir.hpp"
#include "support/tiny_model.hpp"

namespace ostrel::chat_tools::testing {

inline constexpr const char* kCloudRoute = "/api/llm/completion";

// The cloud proxy's answer carrying `text`.
inline fakes::ScriptedReply cloud_answer(const std::string& text, const char* stop_reason = "end_turn")
{
    return fakes::ScriptedReply::json(200, {{"content", {{{"type", "text"}, {"text", text}}}},
                                            {"model", "claude-test"},
                                            {"stop_reason", stop_reason},
                                            {"usage", {{"input_tokens", 12}, {"output_tokens", 5}}}});
}

// A recipe file's text: `fields` are YAML lines placed after the fixed head (output, variables,
// params, engine, template and so on as the test needs them).
inline std::string recipe_yaml(const std::string& id, const std::string& fields)
{
    return "id: " + id + "\nname: " + id + "\ndescription: Test recipe\n" + fields +
           "meta:\n  builtin: false\n  author: user\n  version: 1.0.0\n  tags: []\n"
           "  created: 2026-01-15T10:30:00Z\n  updated: 2026-01-15T10:30:00Z\nui: {}\n";
}

class OutsideToolsTest : public ::testing::Test {
protected:
    OutsideToolsTest()
    {
        std::filesystem::create_directories(home / "data" / "ostrels");
        std::filesystem::create_directories(home / "workspace");
        workspace = std::filesystem::canonical(home / "workspace");
        home.write("data/settings.yaml",
                   "workspaces:\n  roots:\n  - path: " + workspace.string() + "\n    indexing: false\n");
        auto registered = register_vector_extension();
        EXPECT_TRUE(registered) << registered.error().message();
        config = std::make_shared<OstrelConfig>(new_app_config(home / "data"));
        auto opened = open_database(config->database_path());
        EXPECT_TRUE(opened) << opened.error().message();
        db = *opened;
        app = std::make_unique<App>(std::make_unique<QueueMainLoop>(), AppPaths{home / "data", home / "config", ""},
                                    std::vector<std::string>{}, home.path());
        app->services().manage(config);
        app->services().manage(db);
        auto origins = std::make_shared<net::RemoteOrigins>(net::built_in_remote_origins());
        origins->cloud = cloud.origin();
        app->services().manage(origins);
    }

    ~OutsideToolsTest() override
    {
        if (m_engines)
            stop_local_engines(*app);
        app.reset();
        platform::kill_all_children();
    }

    // Writes the recipes (id -> fields of recipe_yaml) and loads the registry with them beside
    // the built-in ones.
    void load_recipes(const std::map<std::string, std::string>& recipes)
    {
        for (const auto& [id, fields] : recipes)
            home.write("data/ostrels/" + id + ".yaml", recipe_yaml(id, fields));
        auto made = init_ostrel_registry(*config);
        ASSERT_TRUE(made) << made.error().message();
        registry = *made;
    }

    void use_cloud()
    {
        auto made = providers::create_provider(providers::ProviderType::Cloud, std::string("token-1"), db.get(), *app);
        ASSERT_TRUE(made) << made.error().message();
        provider = *made;
        provider_type = providers::ProviderType::Cloud;
    }

    // The local engines as start-up registers them, the tiny model installed as "tiny-chat".
    void use_local_engine()
    {
        ostrel::testing::install_tiny_model(home / "data" / "models", {.id = "tiny-chat", .role = "chat"});
        app->services().manage(std::make_shared<engine::SidecarProgram>(
            engine::SidecarProgram{ostrel::testing::llama_server_binary(), {"--threads", "1"}}));
        register_local_engines(*app, *db);
        m_engines = true;
        auto made = providers::create_provider(providers::ProviderType::Local, std::nullopt, db.get(), *app);
        ASSERT_TRUE(made) << made.error().message();
        provider = *made;
        provider_type = providers::ProviderType::Local;
    }

    // One tool call of the turn, the turn's state lent as the turn loop lends it.
    ToolCallOutcome call(std::string_view tool, const std::string& input_json, std::string_view call_id = "call-1")
    {
        ToolCallContext context{.working_copy = working_copy,
                                .max_result_chars = max_result_chars,
                                .db = db.get(),
                                .registry = registry.get(),
                                .provider = provider,
                                .provider_type = provider_type,
                                .app = app.get(),
                                .local_context_window = local_context_window,
                                .document_language = std::nullopt,
                                .workspace_root = workspace_root,
                                .index_may_lag = index_may_lag,
                                .ostrel_calls = ostrel_calls,
                                .document_path = document_path,
                                .workspace_roots = workspace_roots,
                                .shown_images = shown_images,
                                .conversation = {messages, current_results},
                                .workspace_search_allowed = false};
        return execute_tool_call(tool, nlohmann::ordered_json::parse(input_json), call_id, context);
    }

    // The request bodies the fake cloud received, parsed.
    std::vector<nlohmann::ordered_json> cloud_requests() const
    {
        std::vector<nlohmann::ordered_json> bodies;
        for (const auto& request : cloud.requests())
            bodies.push_back(request.json());
        return bodies;
    }

    ::ostrel::testing::TempDir home;
    std::filesystem::path workspace;
    fakes::FakeServer cloud;
    std::shared_ptr<OstrelConfig> config;
    std::shared_ptr<Database> db;
    std::unique_ptr<App> app;
    std::shared_ptr<OstrelRegistry> registry;
    std::shared_ptr<providers::LLMProvider> provider;
    providers::ProviderType provider_type = providers::ProviderType::Cloud;

    // The turn's state.
    DocumentWorkingCopy working_copy{"doc-1", "Lease", "# Lease\n\nThe notice period is 30 days.\n"};
    std::uint64_t max_result_chars = 8000;
    std::optional<std::uint32_t> local_context_window;
    std::optional<std::string> workspace_root;
    bool index_may_lag = false;
    std::uint32_t ostrel_calls = 0;
    std::optional<std::string> document_path;
    std::vector<std::string> workspace_roots;
    ShownImages shown_images;
    std::vector<providers::LLMChatMessage> messages;
    std::vector<providers::ContentBlock> current_results;

private:
    bool m_engines = false;
};

} // namespace ostrel::chat_tools::testing

/*
 * Builds a complete app in a temporary folder for each test, so that a chat command passes through
 * the same dispatcher, services and database as in use, with model requests going to a fake
 * server. A test scripts the replies first, builds arguments with message(), runs them with
 * chat(), and then inspects the answer, the recorded requests or the cost table. The scripted
 * replies and the record of requests live in the fake, so they carry over between several turns of
 * one test. The free functions at the end build reply bodies in the shape the cloud model sends.
 */
#pragma once

// The document chat command through the real dispatcher, on a real data folder and database,
// with the cloud proxy played by the loopback fake, which answers the turn's model requests from
// a script.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/dispatcher.hpp"
#include "commands/cancel.hpp"
#include "commands/chat.hpp"
#include "database/database.hpp"
#include "database/vector_extension.hpp"
#include "fakes/fake_server.hpp"
#include "filesystem/write_guard.hpp"
#include "filesystem/write_guard_startup.hpp"
#include "net/remote_origins.hpp"
#include "prompts/prompt_registry.hpp"
#include "runtime/cancel_registry.hpp"
#include "runtime/main_loop.hpp"
#include "settings/ostrel_config.hpp"
#include "shell/app.hpp"
#include "support/dispatch_call.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::chat_turn {

using nlohmann::ordered_json;

// The fake matches on this path, so it has to equal the one the cloud client posts to.
inline constexpr const char* kCloudRoute = "/api/llm/completion";

class DocumentChatTest : public ::testing::Test {
protected:
    DocumentChatTest()
    {
        std::filesystem::create_directories(home / "data");
        workspace = home / "workspace";
        std::filesystem::create_directories(workspace);
        // canonical() needs an existing path, hence the order. It resolves symbolic links, for
        // example in the temporary folder's own path, so the root in the settings and the file
        // paths built from workspace agree.
        workspace = std::filesystem::canonical(workspace);
        // Has to be written before the config is created from the same data folder below. It makes
        // workspace the single root, with indexing off.
        home.write("data/settings.yaml", "workspaces:\n  roots:\n    - path: \"" + workspace.string() +
                                             "\"\n      indexing: false\n");
        config = std::make_shared<OstrelConfig>(new_app_config(home / "data"));
        (void)register_vector_extension();
        auto opened = open_database(config->database_path());
        // EXPECT and not ASSERT: the fatal form returns from the function, which GoogleTest
        // doesn't allow in a constructor.
        EXPECT_TRUE(opened) << opened.error().message();
        db = *opened;

        AppPaths paths;
        paths.data_dir = home / "data";
        paths.config_dir = home / "config";
        app = std::make_unique<App>(std::make_unique<QueueMainLoop>(), paths, std::vector<std::string>{}, home.path());
        // The config and the database are shared with the app, so a test can look at or change the
        // same objects the command uses.
        app->services().manage(config);
        app->services().manage(db);
        app->services().manage(std::shared_ptr<WriteGuard>(start_write_guard(config, home / "config")));
        auto prompts = prompts::PromptRegistry::load(home / "config" / "prompts.yaml");
        EXPECT_TRUE(prompts) << prompts.error().message();
        app->services().manage(*prompts);
        app->services().manage(std::make_shared<CancelRegistry>());
        net::RemoteOrigins origins = net::built_in_remote_origins();
        // Replaces just the cloud origin and keeps the other built-in ones. Without this line the
        // turns would go to the real service.
        origins.cloud = cloud.origin();
        app->services().manage(std::make_shared<net::RemoteOrigins>(origins));

        CommandHandlers handlers;
        bind_chat_commands(handlers);
        bind_cancel_commands(handlers);
        dispatcher = std::make_unique<Dispatcher>(*app, std::move(handlers));
    }

    ~DocumentChatTest() override
    {
        // The dispatcher was built on *app and has to go first. Both are gone before the fake
        // server and the temporary folder, which are destroyed with the members afterwards.
        dispatcher.reset();
        app.reset();
    }

    // The model's replies, in turn; the last answers every further request.
    void script(std::vector<ordered_json> replies)
    {
        std::vector<fakes::ScriptedReply> scripted;
        for (auto& reply : replies)
            scripted.push_back(fakes::ScriptedReply::json(200, reply));
        cloud.script("POST", kCloudRoute, std::move(scripted));
    }

    // For replies that script() can't express, such as an error status or a delay; that one sends
    // everything with status 200.
    void script_replies(std::vector<fakes::ScriptedReply> replies) { cloud.script("POST", kCloudRoute, std::move(replies)); }

    // A cloud chat message about the document "doc-1" with `content` in the editor.
    ordered_json message(const std::string& text, const std::string& content = "# Lease\n\nThe notice period is 30 days.\n")
    {
        // There is no filePath here: the turn works from the editor's text alone unless a test
        // adds one. Tests for refusals erase members from this set.
        return ordered_json{{"provider", "Cloud"},      {"documentId", "doc-1"},   {"message", text},
                            {"documentTitle", "Lease"}, {"documentContent", content}, {"authToken", "token-1"}};
    }

    testing::Answer chat(const ordered_json& args)
    {
        // Blocks until the command has answered. The conversion to plain json sorts the keys, so
        // the order in message() doesn't reach the command.
        return testing::dispatch_and_wait(*dispatcher, "chat_document_with_tools", nlohmann::json(args));
    }

    // The request bodies the fake received, parsed.
    std::vector<ordered_json> model_requests() const
    {
        // Covers all requests since the fixture was built, not just those of the latest turn; use
        // back() for the newest one.
        std::vector<ordered_json> bodies;
        for (const auto& request : cloud.requests())
            bodies.push_back(request.json());
        return bodies;
    }

    std::int64_t cost_rows() const
    {
        // The locked connection is held until the function returns, so call this when no turn is
        // running.
        auto connection = db->lock();
        auto statement = connection->prepare("SELECT COUNT(*) FROM request_cost_log");
        EXPECT_TRUE(statement);
        EXPECT_TRUE(statement->step());
        return *statement->get<std::int64_t>(0);
    }

    ::ostrel::testing::TempDir home;
    std::filesystem::path workspace;
    // Members are destroyed in reverse order, so the temporary folder declared above outlives the
    // server, the database and the app that use it.
    fakes::FakeServer cloud;
    std::shared_ptr<OstrelConfig> config;
    std::shared_ptr<Database> db;
    std::unique_ptr<App> app;
    std::unique_ptr<Dispatcher> dispatcher;
};

// Replies of the scripted model.
inline ordered_json text_reply(const std::string& text, const char* stop_reason = "end_turn")
{
    // The extra pair of braces makes content an array with one block. Tests pass "max_tokens" or
    // "refusal" as the stop reason to reach the other endings.
    return ordered_json{{"content", {{{"type", "text"}, {"text", text}}}},
                        {"model", "claude-test"},
                        {"stop_reason", stop_reason},
                        {"usage", {{"input_tokens", 1000}, {"output_tokens", 50}}}};
}

inline ordered_json tool_reply(const std::string& name, ordered_json input, const std::string& id = "call-1")
{
    // The id comes back as tool_use_id in the next request, which is how a result is matched to
    // its call.
    return ordered_json{{"content", {{{"type", "tool_use"}, {"id", id}, {"name", name}, {"input", std::move(input)}}}},
                        {"model", "claude-test"},
                        {"stop_reason", "tool_use"},
                        {"usage", {{"input_tokens", 900}, {"output_tokens", 20}}}};
}

} // namespace ostrel::chat_turn

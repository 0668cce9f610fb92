/*
 * Runs recipe commands against a temporary data folder. A test first writes its recipe files, then
 * calls start(), which loads them into a registry, hands that to the app as a service and binds
 * the command handlers to a dispatcher. From then on call(), ok() and refused() send commands
 * through that dispatcher and wait for the answer. They need start() to have succeeded, since the
 * dispatcher doesn't exist before it.
 */
#pragma once

// The recipe commands through the real dispatcher, over the recipe registry of a real data
// folder started as start-up starts it.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/dispatcher.hpp"
#include "commands/ostrel_checks.hpp"
#include "commands/ostrels.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "settings/ostrel_config.hpp"
#include "shell/app.hpp"
#include "support/dispatch_call.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {

// Compiled: the registry as start-up builds it; Missing: as it runs when the built-in schema did
// not compile.
enum class RecipeSchema { Compiled, Missing };

class OstrelCommandsTest : public ::testing::Test {
protected:
    // The dispatcher was built on a reference to the app, so it has to go first.
    ~OstrelCommandsTest() override
    {
        dispatcher.reset();
        app.reset();
    }

    std::filesystem::path data() const { return home.path() / "data"; }
    std::filesystem::path recipe_file(const std::string& id) const { return data() / "ostrels" / (id + ".yaml"); }
    void write_recipe(const std::string& id, const std::string& text) const
    {
        std::filesystem::create_directories(data() / "ostrels");
        home.write("data/ostrels/" + id + ".yaml", text);
    }

    // Returns void because ASSERT_TRUE needs that in order to leave the function on failure.
    void start(RecipeSchema schema = RecipeSchema::Compiled)
    {
        AppPaths paths;
        paths.data_dir = data();
        paths.config_dir = home.path() / "config";
        app = std::make_unique<App>(std::make_unique<QueueMainLoop>(), paths, std::vector<std::string>{}, home.path());
        auto config = std::make_shared<OstrelConfig>(data());
        if (schema == RecipeSchema::Compiled) {
            auto made = init_ostrel_registry(*config);
            ASSERT_TRUE(made) << made.error().message();
            registry = *made;
        } else {
            // Without a schema the registry is built directly, so the recipes must be loaded by an
            // explicit call.
            registry = std::make_shared<OstrelRegistry>(*config, std::nullopt);
            ASSERT_TRUE(registry->load_all_ostrels());
        }
        app->services().manage(config);
        app->services().manage(registry);
        CommandHandlers handlers;
        bind_ostrel_check_commands(handlers);
        bind_ostrel_commands(handlers);
        dispatcher = std::make_unique<Dispatcher>(*app, std::move(handlers));
    }

    Answer call(const std::string& command, const nlohmann::json& args = nlohmann::json::object())
    {
        return dispatch_and_wait(*dispatcher, command, args);
    }

    // EXPECT_TRUE lets the function go on and return a value; after a refusal the test gets the
    // refusal's value and is marked as failed.
    nlohmann::json ok(const std::string& command, const nlohmann::json& args = nlohmann::json::object())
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

    // Declared first and therefore destroyed last, so the folder outlives the registry and the app
    // that use it.
    TempDir home;
    std::shared_ptr<OstrelRegistry> registry;
    std::unique_ptr<App> app;
    std::unique_ptr<Dispatcher> dispatcher;
};

} // namespace ostrel::testing

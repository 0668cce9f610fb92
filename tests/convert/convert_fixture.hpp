/*
 * Builds a fresh temporary installation for each test: it writes the settings, opens the database
 * and write guard, hands both with the config to the App's services, and binds the commands over
 * that App. A test sends a command name and JSON arguments through call, which waits for the
 * answer, while ok, ok_ordered and refused add the expected outcome and unwrap the value or the
 * refusal. The fixture keeps shared pointers to the managed objects, so tests can reach the same
 * ones the commands use.
 */
#pragma once

// An installation for the import commands: a data folder with its settings (one workspace root),
// database and write guard, and an in-process App whose dispatcher has every command bound.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/bind_commands.hpp"
#include "app/dispatcher.hpp"
#include "convert/child/child_conversion.hpp"
#include "database/database.hpp"
#include "database/vector_extension.hpp"
#include "filesystem/settings_workspace_roots.hpp"
#include "filesystem/write_guard.hpp"
#include "platform/child_process.hpp"
#include "runtime/main_loop.hpp"
#include "settings/ostrel_config.hpp"
#include "shell/app.hpp"
#include "support/dispatch_call.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {

class ConvertTest : public ::testing::Test {
protected:
    ConvertTest()
    {
        std::filesystem::create_directories(data_dir());
        std::filesystem::create_directories(workspace());
        std::filesystem::create_directories(outside());
        // Only the workspace is listed as a root; outside() exists on disk but is not in the
        // settings. The file is written before the config is made from the same folder.
        home.write("data/settings.yaml", "workspaces:\n  roots:\n  - path: " + workspace().string() +
                                             "\n    indexing: false\n");
        auto registered = register_vector_extension();
        // The streamed text is evaluated only when the expectation fails, so error() is not asked
        // for on success.
        EXPECT_TRUE(registered) << registered.error().message();
        config = std::make_shared<OstrelConfig>(new_app_config(data_dir()));
        auto opened = open_database(config->database_path());
        EXPECT_TRUE(opened) << opened.error().message();
        database = *opened;
        // The guard takes its folder and its roots from the config, so the settings above decide
        // what counts as workspace here too. The struct is moved into the loader and must be
        // complete by then.
        WriteGuardConfig guard_config;
        guard_config.app_data_dir = config->app_data_dir();
        guard_config.workspace_roots = settings_workspace_roots(config);
        guard = std::shared_ptr<WriteGuard>(
            load_write_guard(config->app_data_dir() / "gesture-opens.json", std::move(guard_config)));
        app = std::make_unique<App>(std::make_unique<QueueMainLoop>(), AppPaths{data_dir(), home / "config", ""},
                                    std::vector<std::string>{}, home.path());
        app->services().manage(config);
        app->services().manage(database);
        app->services().manage(guard);
        // The conversions run in children of the program under test, as the program runs them.
        if (const char* program = std::getenv("OSTREL_BINARY"); program && *program) {
            // Reached only when OSTREL_BINARY is set and not empty; otherwise the pointer stays
            // null and no such service is registered.
            conversion_child = std::make_shared<convert::ConversionChild>();
            conversion_child->program = program;
            conversion_child->environment = convert::conversion_child_environment(platform::current_environment());
            app->services().manage(conversion_child);
        }
        // The dispatcher is built on a reference to the App, so it comes after the App and its
        // services.
        dispatcher = std::make_unique<Dispatcher>(*app, bind_all_commands());
    }

    ~ConvertTest() override
    {
        // Reverse order of construction: the dispatcher was given a reference to the App and has
        // to go first.
        dispatcher.reset();
        app.reset();
    }

    Answer call(const std::string& command, const nlohmann::json& args)
    {
        return dispatch_and_wait(*dispatcher, command, args);
    }
    nlohmann::json ok(const std::string& command, const nlohmann::json& args)
    {
        auto answer = call(command, args);
        // EXPECT records a failure without stopping the test, so the value is returned even when
        // the command was refused.
        EXPECT_TRUE(answer.ok) << command << " " << args << ": " << answer.value;
        return answer.value;
    }
    // The answer with its keys in the order sent.
    nlohmann::ordered_json ok_ordered(const std::string& command, const nlohmann::json& args)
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

    std::filesystem::path data_dir() const { return home / "data"; }
    std::filesystem::path workspace() const { return home / "workspace"; }
    std::filesystem::path outside() const { return home / "elsewhere"; }

    // Declared first and therefore destroyed last, so the folder is still there while the objects
    // that were given paths in it are torn down.
    TempDir home;
    std::shared_ptr<OstrelConfig> config;
    std::shared_ptr<Database> database;
    std::shared_ptr<WriteGuard> guard;
    std::unique_ptr<App> app;
    std::unique_ptr<Dispatcher> dispatcher;
    std::shared_ptr<convert::ConversionChild> conversion_child; // none without OSTREL_BINARY
};

} // namespace ostrel::testing

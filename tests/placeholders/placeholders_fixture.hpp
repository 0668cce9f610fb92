/*
 * Gives each test a temporary home of its own, in which the folders and settings are made first
 * and the config, write guard, App and dispatcher are then built on them. Tests send commands
 * through ok or refused, which pass them to the dispatcher by way of call and check whether the
 * answer was a success. The guard is shared with the App's services, so a folder granted by a test
 * counts for the commands that follow.
 */
#pragma once

// An installation for the placeholder commands: a data folder whose settings file names one
// workspace root, the write guard over it, a folder outside every root, and an in-process App
// whose dispatcher has every command bound.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/bind_commands.hpp"
#include "app/dispatcher.hpp"
#include "filesystem/settings_workspace_roots.hpp"
#include "filesystem/write_guard.hpp"
#include "runtime/main_loop.hpp"
#include "settings/ostrel_config.hpp"
#include "shell/app.hpp"
#include "support/dispatch_call.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {

class PlaceholdersTest : public ::testing::Test {
protected:
    PlaceholdersTest()
    {
        std::filesystem::create_directories(data_dir());
        std::filesystem::create_directories(workspace());
        std::filesystem::create_directories(outside());
        // Written before the config and the guard's roots are set up from this folder, so that the
        // root is there to be found.
        home.write("data/settings.yaml", "workspaces:\n  roots:\n  - path: " + workspace().string() +
                                             "\n    indexing: false\n");
        config = std::make_shared<OstrelConfig>(new_app_config(data_dir()));
        WriteGuardConfig guard_config;
        guard_config.app_data_dir = config->app_data_dir();
        guard_config.workspace_roots = settings_workspace_roots(config);
        guard = std::shared_ptr<WriteGuard>(
            load_write_guard(config->app_data_dir() / "gesture-opens.json", std::move(guard_config)));
        app = std::make_unique<App>(std::make_unique<QueueMainLoop>(), AppPaths{data_dir(), home / "config", ""},
                                    std::vector<std::string>{}, home.path());
        // The App gets the same config and guard objects that the tests hold, not second
        // instances.
        app->services().manage(config);
        app->services().manage(guard);
        dispatcher = std::make_unique<Dispatcher>(*app, bind_all_commands());
    }

    ~PlaceholdersTest() override
    {
        // The dispatcher was built on a reference to the App, so it has to go first.
        dispatcher.reset();
        app.reset();
    }

    Answer call(const std::string& command, const nlohmann::json& args)
    {
        return dispatch_and_wait(*dispatcher, command, args);
    }
    nlohmann::ordered_json ok(const std::string& command, const nlohmann::json& args)
    {
        auto answer = call(command, args);
        // An EXPECT and not an ASSERT, because ASSERT cannot be used in a function that returns a
        // value; after a failure the test goes on with whatever was answered. The arguments are
        // cut to 300 characters since some tests send texts of over 600,000 bytes.
        EXPECT_TRUE(answer.ok) << command << " " << args.dump().substr(0, 300) << ": " << answer.value;
        return answer.value;
    }
    std::string refused(const std::string& command, const nlohmann::json& args)
    {
        auto answer = call(command, args);
        EXPECT_FALSE(answer.ok) << command << " " << args.dump().substr(0, 300) << " answered " << answer.value;
        return answer.refusal();
    }

    std::filesystem::path data_dir() const { return home / "data"; }
    std::filesystem::path workspace() const { return home / "workspace"; }
    // A sibling of the workspace, so "../elsewhere" leads here from the root; the tests of names
    // with separators rely on that.
    std::filesystem::path outside() const { return home / "elsewhere"; }
    std::string workspace_text() const { return workspace().string(); }

    // The names in a folder, sorted.
    static std::vector<std::string> listing(const std::filesystem::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // directory_iterator gives entries in no fixed order, so without the sort comparisons
        // would depend on the file system.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Declared first and so destroyed last: it outlives the members that were given paths inside
    // it.
    TempDir home;
    std::shared_ptr<OstrelConfig> config;
    std::shared_ptr<WriteGuard> guard;
    std::unique_ptr<App> app;
    std::unique_ptr<Dispatcher> dispatcher;
};

} // namespace ostrel::testing

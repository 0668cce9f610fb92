#pragma once

// execute_ostrel_sql through the real dispatcher: a real database file with a few rows in the
// three tables recipe queries may read and in chat_messages (which they may not), and the recipe
// registry of a real data folder with the built-in recipes.

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/dispatcher.hpp"
#include "database/database.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "shell/app.hpp"
#include "sql_engine/readonly_sql_run.hpp"
#include "support/dispatch_call.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {

class SqlCommandTest : public ::testing::Test {
protected:
    ~SqlCommandTest() override;

    // Starts the app; `limits` replace the default row and time limits.
    void start(std::optional<SqlRunLimits> limits = std::nullopt);

    // Stores a user recipe of engine `sql` (or `engine`) with this template and output type.
    void add_recipe(const std::string& id, const std::string& template_text, OutputType output,
                    EngineType engine = EngineType::Sql);

    Answer run(const std::string& id, const nlohmann::json& context = nlohmann::json::object());

    // A row written through the app's own connection; fails the test when it does not go in.
    void write_tag_through_app();
    std::int64_t tag_count();

    TempDir home;
    std::shared_ptr<Database> database;
    std::shared_ptr<OstrelRegistry> registry;
    std::unique_ptr<App> app;
    std::unique_ptr<Dispatcher> dispatcher;
    int written_tags = 0;
};

} // namespace ostrel::testing

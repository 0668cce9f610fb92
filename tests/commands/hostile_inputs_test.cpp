// What a user's files and recipes can make the program hold, through the real dispatcher on a
// real data folder and database: one table of hostile inputs (SQL answers of hundreds of
// megabytes, a function call that would build 900 MB, a query that never ends, recipe, prompt
// and settings files of 200 MB, a named pipe in the recipe folder, recipe texts above the
// limit), each refused with its own text or answered within its bounds, and no planted file
// changed.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/dispatcher.hpp"
#include "commands/ostrel_checks.hpp"
#include "commands/ostrel_sql.hpp"
#include "commands/ostrels.hpp"
#include "commands/prompts.hpp"
#include "commands/settings.hpp"
#include "database/database.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "prompts/prompt_registry.hpp"
#include "runtime/main_loop.hpp"
#include "settings/ostrel_config.hpp"
#include "shell/app.hpp"
#include "sql_engine/readonly_sql_run.hpp"
#include "support/database_probe.hpp"
#include "support/dispatch_call.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

constexpr std::uintmax_t k_huge = 200ull * 1024 * 1024;
constexpr std::size_t k_mebibyte = 1024 * 1024;

// A real file planted before the call: `size` bytes of nothing (a sparse file, so the test
// writes no 200 MB), or a named pipe.
struct Planted {
    std::string path; // under the data folder
    std::uintmax_t size = 0;
    bool pipe = false;
};

struct HostileCase {
    const char* name;
    std::optional<Planted> planted;
    const char* command;
    json args;
    std::string refusal; // the exact refusal; empty when the call is answered
    json answer;         // the answer, when not null
    std::string log;     // a log line that must be written, when not empty
};

class HostileInputsTest : public ::testing::Test {
protected:
    ~HostileInputsTest() override
    {
        dispatcher.reset();
        app.reset();
    }

    fs::path data() const { return home.path() / "data"; }

    void start()
    {
        fs::create_directories(data());
        database = open_or_die(home / "ostrel.db");
        ASSERT_NE(database, nullptr);
        AppPaths paths;
        paths.data_dir = data();
        paths.config_dir = home / "config";
        app = std::make_unique<App>(std::make_unique<QueueMainLoop>(), paths, std::vector<std::string>{}, home.path());
        auto config = std::make_shared<OstrelConfig>(new_app_config(data()));
        auto recipes = init_ostrel_registry(*config);
        ASSERT_TRUE(recipes) << recipes.error().message();
        auto prompts = prompts::PromptRegistry::load(data() / "prompts.yaml");
        ASSERT_TRUE(prompts) << prompts.error().message();
        app->services().manage(database);
        app->services().manage(config);
        app->services().manage(*recipes);
        app->services().manage(*prompts);
        // The default limits but a shorter clock, so the endless query ends soon.
        app->services().manage(std::make_shared<SqlRunLimits>(SqlRunLimits{.max_duration = 1000ms}));
        registry = *recipes;
        CommandHandlers handlers;
        bind_ostrel_sql_commands(handlers);
        bind_ostrel_check_commands(handlers);
        bind_ostrel_commands(handlers);
        bind_prompts_commands(handlers);
        bind_settings_commands(handlers);
        dispatcher = std::make_unique<Dispatcher>(*app, std::move(handlers));
    }

    void add_sql_recipe(const std::string& id, const std::string& query)
    {
        Ostrel recipe;
        recipe.id = id;
        recipe.name = id;
        recipe.engine = EngineType::Sql;
        recipe.output.type = OutputType::Json;
        recipe.template_text = query;
        auto added = registry->add_ostrel(recipe);
        ASSERT_TRUE(added) << id << ": " << added.error().message();
    }

    void plant(const Planted& planted) const
    {
        const fs::path file = data() / planted.path;
        fs::create_directories(file.parent_path());
        if (planted.pipe) {
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0) << file;
            return;
        }
        { std::ofstream(file, std::ios::binary); }
        fs::resize_file(file, planted.size);
    }

    TempDir home;
    std::shared_ptr<Database> database;
    std::shared_ptr<OstrelRegistry> registry;
    std::unique_ptr<App> app;
    std::unique_ptr<Dispatcher> dispatcher;
};

json sql_run(const std::string& id, const json& context = json::object())
{
    return {{"id", id}, {"context", context}};
}

json page_recipe(const std::string& id, std::string template_text)
{
    return {{"ost", {{"id", id}, {"name", id}, {"template", std::move(template_text)}}}};
}

TEST_F(HostileInputsTest, EachIsRefusedWithItsTextOrAnsweredWithinItsBounds)
{
    start();
    add_sql_recipe("huge-value", "select hex(randomblob(100000000)) as h");
    add_sql_recipe("four-huge-values", "select hex(randomblob(100000000)) as a, hex(randomblob(100000000)) as b, "
                                       "hex(randomblob(100000000)) as c, hex(randomblob(100000000)) as d");
    add_sql_recipe("long-call", "select printf('%.*c', 900000000, 'x') as x");
    add_sql_recipe("many-rows", "with recursive r(n) as (select 1 union all select n + 1 from r limit 9000) "
                                "select printf('%.*c', 1000, 'x') as t from r");
    add_sql_recipe("endless", "with recursive r(x) as (select 1 union all select x+1 from r) select count(*) as n from r");
    add_sql_recipe("content-length", "select length(:content) as n");
    add_sql_recipe("content-back", "select :content as c");

    const std::string data_path = data().string();
    const std::string answer_limit = "Database error: the query's answer is larger than 8 MiB, the limit of a recipe query";
    const std::string long_content(9 * k_mebibyte, 'w');
    const HostileCase cases[] = {
        {"an answer of 200 MB in one value", std::nullopt, "execute_ostrel_sql", sql_run("huge-value"), answer_limit, nullptr, ""},
        {"four such values at once", std::nullopt, "execute_ostrel_sql", sql_run("four-huge-values"), answer_limit, nullptr, ""},
        {"one call that would build 900 MB makes nothing", std::nullopt, "execute_ostrel_sql", sql_run("long-call"), "",
         {{"data", {{{"x", nullptr}}}}, {"type", "json"}}, ""},
        {"small rows that add up", std::nullopt, "execute_ostrel_sql", sql_run("many-rows"), answer_limit, nullptr, ""},
        {"a recursive query that never ends", std::nullopt, "execute_ostrel_sql", sql_run("endless"),
         "Database error: the query ran longer than 1 second, the limit of a recipe query", nullptr, ""},
        {"a document longer than the answer's limit still binds", std::nullopt, "execute_ostrel_sql",
         sql_run("content-length", {{"content", long_content}}), "",
         {{"data", {{{"n", long_content.size()}}}}, {"type", "json"}}, ""},
        {"but is not given back whole", std::nullopt, "execute_ostrel_sql", sql_run("content-back", {{"content", long_content}}),
         answer_limit, nullptr, ""},
        {"a recipe file of 200 MB", Planted{"ostrels/big.yaml", k_huge}, "reload_ostrels", json::object(), "", nullptr,
         "Failed to load ostrel " + data_path + "/ostrels/big.yaml: Failed to read ostrel file: " + data_path +
             "/ostrels/big.yaml is larger than 1 MiB, the limit of a recipe file"},
        {"which is not a recipe", std::nullopt, "get_ostrel", {{"id", "big"}}, "Ostrel not found: big", nullptr, ""},
        {"a named pipe in the recipe folder", Planted{"ostrels/pipe.yaml", 0, true}, "reload_ostrels", json::object(), "",
         nullptr, "Failed to load ostrel " + data_path + "/ostrels/pipe.yaml: Failed to read ostrel file: " + data_path + "/ostrels/pipe.yaml"},
        {"a recipe text above the limit to check", std::nullopt, "validate_ostrel_yaml",
         {{"content", "id: a\nname: A\ntemplate: " + std::string(k_mebibyte, 't') + "\n"}}, "",
         json::parse(R"([{"path": "", "message": "The recipe text is larger than 1 MiB, the limit of a recipe file"}])"), ""},
        {"a recipe above the limit to save", std::nullopt, "create_ostrel", page_recipe("long", std::string(k_mebibyte, 't')),
         "Recipe 'long' is larger than 1 MiB, the limit of a recipe file", nullptr, ""},
        {"a prompt overrides file of 200 MB", Planted{"prompts.yaml", k_huge}, "reload_prompts", json::object(), "", nullptr,
         "Failed to read prompts overlay " + data_path + "/prompts.yaml: " + data_path +
             "/prompts.yaml is larger than 4 MiB, the limit of a prompt overrides file"},
        {"which leaves the built-in prompts in force", std::nullopt, "get_prompts_overlay_state", json::object(), "",
         "invalid", ""},
        {"a settings file of 200 MB", Planted{"settings.yaml", k_huge}, "update_ostrels_ui_shortcuts",
         {{"shortcuts", json::object()}},
         "Config read error: " + data_path + "/settings.yaml is larger than 1 MiB, the limit of a settings file", nullptr, ""},
    };

    std::vector<std::pair<fs::path, std::uintmax_t>> planted_files;
    for (const HostileCase& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        if (test_case.planted) {
            plant(*test_case.planted);
            if (!test_case.planted->pipe)
                planted_files.emplace_back(data() / test_case.planted->path, test_case.planted->size);
        }
        LogCapture log;
        Answer answer = dispatch_and_wait(*dispatcher, test_case.command, test_case.args);
        if (test_case.refusal.empty()) {
            EXPECT_TRUE(answer.ok) << answer.refusal().substr(0, 300);
            if (!test_case.answer.is_null()) {
                EXPECT_EQ(answer.sorted(), test_case.answer);
            }
        } else {
            EXPECT_FALSE(answer.ok);
            EXPECT_EQ(answer.refusal().substr(0, 300), test_case.refusal);
        }
        if (!test_case.log.empty()) {
            EXPECT_TRUE(log.contains(test_case.log)) << test_case.log;
        }
        for (const auto& [file, size] : planted_files)
            EXPECT_EQ(fs::file_size(file), size) << file;
    }
    EXPECT_FALSE(fs::exists(data() / "ostrels" / "long.yaml"));
    EXPECT_TRUE(fs::exists(data() / "prompts.yaml")) << "reading moved the overrides aside";
}

} // namespace
} // namespace ostrel::testing

/*
 * Sets up a seeded database file, an app, a recipe registry and a dispatcher, and drives recipe
 * queries through them. start() must run before the other methods, which use the pointers it
 * fills. Recipes then go straight into the registry, run() sends an id and waits for the answer,
 * and the tag helpers write and count on the same database object the app was given.
 */
#include "sql_command_fixture.hpp"

#include "commands/ostrel_sql.hpp"
#include "runtime/main_loop.hpp"
#include "settings/ostrel_config.hpp"
#include "support/database_probe.hpp"

namespace ostrel::testing {

namespace {

// The tests' expected answers depend on these exact rows. Documents come first because chunks and
// messages refer to their ids.
constexpr const char* k_rows =
    "INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title, word_count) VALUES"
    " ('doc-1', '/w/intro.md', 'intro.md', 'h1', '2025-01-01T00:00:00Z', 'Intro', 120),"
    " ('doc-2', '/w/notes.md', 'notes.md', 'h2', '2025-01-01T00:00:00Z', 'Notes', NULL);"
    "INSERT INTO chunks (id, document_id, chunk_index, content, content_hash) VALUES"
    " (1, 'doc-1', 0, 'First words', 'c1'), (2, 'doc-1', 1, 'Second | part\nline', 'c2'),"
    " (3, 'doc-2', 0, 'Notes \"quoted\"', 'c3');"
    "INSERT INTO tags (id, name) VALUES ('t1', 'draft'), ('t2', 'legal');"
    "INSERT INTO chat_messages (id, document_id, file_path, role, content)"
    " VALUES ('m1', 'doc-1', '/w/intro.md', 'user', 'private');";

} // namespace

SqlCommandTest::~SqlCommandTest()
{
    // The dispatcher was built on *app, so it goes before the app.
    dispatcher.reset();
    app.reset();
}

void SqlCommandTest::start(std::optional<SqlRunLimits> limits)
{
    database = open_or_die(home / "ostrel.db");
    ASSERT_NE(database, nullptr);
    exec(*database, k_rows);

    AppPaths paths;
    paths.data_dir = home / "data";
    paths.config_dir = home / "config";
    app = std::make_unique<App>(std::make_unique<QueueMainLoop>(), paths, std::vector<std::string>{}, home.path());
    // Reads the data folder now, so a test's recipe files must already be there.
    auto made = init_ostrel_registry(OstrelConfig(home / "data"));
    ASSERT_TRUE(made) << made.error().message();
    registry = *made;
    app->services().manage(database);
    app->services().manage(registry);
    // Without limits nothing is registered, and the defaults apply.
    if (limits)
        app->services().manage(std::make_shared<SqlRunLimits>(*limits));
    CommandHandlers handlers;
    bind_ostrel_sql_commands(handlers);
    dispatcher = std::make_unique<Dispatcher>(*app, std::move(handlers));
}

void SqlCommandTest::add_recipe(const std::string& id, const std::string& template_text, OutputType output,
                                EngineType engine)
{
    Ostrel recipe;
    recipe.id = id;
    recipe.name = id;
    recipe.engine = engine;
    recipe.output.type = output;
    recipe.template_text = template_text;
    auto added = registry->add_ostrel(recipe);
    ASSERT_TRUE(added) << id << ": " << added.error().message();
}

Answer SqlCommandTest::run(const std::string& id, const nlohmann::json& context)
{
    return dispatch_and_wait(*dispatcher, "execute_ostrel_sql", {{"id", id}, {"context", context}});
}

void SqlCommandTest::write_tag_through_app()
{
    // Raised before the insert, so ids run w1, w2 and do not repeat within a test.
    ++written_tags;
    std::string id = "w" + std::to_string(written_tags);
    exec(*database, "INSERT INTO tags (id, name) VALUES ('" + id + "', 'written " + id + "')");
}

std::int64_t SqlCommandTest::tag_count()
{
    return scalar(*database, "SELECT count(*) FROM tags");
}

} // namespace ostrel::testing

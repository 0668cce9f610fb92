/*
 * Builds the application that the tests talk to, and turns its asynchronous command calls into
 * plain blocking ones. The constructor creates the services in order of need, registers each with
 * the app, binds the handlers and starts the main loop on its own thread last. A call hands an
 * invocation to the dispatcher and waits on a future that the responder fills; ok and refusal add
 * the expected outcome to that. The database helper goes past the dispatcher to the same
 * connection object that the commands are given, so rows it writes are there for the next call.
 */
#include "inspect_workspace.hpp"

#include <stdlib.h>

#include <future>

#include <gtest/gtest.h>

#include "commands/file_dialogs.hpp"
#include "commands/index_database.hpp"
#include "commands/recipe_folder.hpp"
#include "database/database.hpp"
#include "database/vector_extension.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "document_files/inspect/recipe_registry_startup.hpp"
#include "document_files/inspect/scripted_file_dialogs.hpp"
#include "filesystem/write_guard.hpp"
#include "filesystem/write_guard_startup.hpp"
#include "settings/ostrel_config.hpp"

namespace ostrel::testing {

const std::filesystem::path& trash_home()
{
    // A static local is initialized once, on the first call, so all workspaces of the process
    // share one folder. mkdtemp writes the final name over the X characters in place, which is why
    // the pattern is used as the path afterwards.
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-inspect-trash-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            ADD_FAILURE() << "cannot make the trash folder";
        setenv("XDG_DATA_HOME", pattern.c_str(), 1);
        return std::filesystem::path(pattern);
    }();
    return folder;
}

InspectWorkspace::InspectWorkspace()
{
    // Comes first because it changes the environment, which must not happen while the loop thread
    // started below may be reading it.
    trash_home();
    register_vector_extension();
    std::filesystem::create_directories(data());
    m_script = m_home / "dialog-script.json";

    m_app = std::make_unique<App>(std::make_unique<QueueMainLoop>(), AppPaths{data(), m_home / "config", ""},
                                  std::vector<std::string>{}, m_home.path());
    config = std::make_shared<OstrelConfig>(data());
    m_app->services().manage(config);
    guard = std::shared_ptr<WriteGuard>(start_write_guard(config, m_home / "config"));
    m_app->services().manage(guard);
    // A constructor cannot return an error, so a failed open is recorded as a test failure and the
    // database pointer stays null.
    auto opened = open_database(config->database_path());
    if (!opened)
        ADD_FAILURE() << opened.error().message();
    else
        database = *opened;
    m_app->services().manage(database);
    registry = start_recipe_registry(*config);
    m_app->services().manage(registry);
    dialogs = std::make_shared<ScriptedFileDialogs>(m_script);
    // Registered under the interface type, so that it is found by code that asks for FileDialogs
    // and knows nothing of the scripted kind.
    m_app->services().manage<FileDialogs>(dialogs);

    CommandHandlers handlers;
    bind_index_database_commands(handlers);
    bind_recipe_folder_commands(handlers);
    bind_file_dialogs_commands(handlers);
    m_dispatcher = std::make_unique<Dispatcher>(*m_app, std::move(handlers));
    // The thread holds a plain pointer to the app. That is valid because the destructor joins the
    // thread before the members are destroyed.
    m_loop = std::thread([app = m_app.get()] { app->main_loop().run(); });
}

InspectWorkspace::~InspectWorkspace()
{
    // The loop has to be told to quit before the join, which would otherwise wait for ever.
    m_app->main_loop().quit();
    m_loop.join();
    m_app->runtime().shutdown();
}

Answer InspectWorkspace::call(const std::string& command, const nlohmann::json& args)
{
    // A promise cannot be copied, so the callback shares it through a pointer, which also keeps it
    // alive after this function returns. It takes one answer; a call that is never answered blocks
    // here.
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    Invocation invocation;
    invocation.name = command;
    invocation.payload = nlohmann::ordered_json(args);
    invocation.responder = std::make_shared<Responder>([promise](bool ok, const nlohmann::ordered_json& value) {
        promise->set_value({ok, value});
    });
    m_dispatcher->deliver(std::move(invocation));
    return future.get();
}

nlohmann::json InspectWorkspace::ok(const std::string& command, const nlohmann::json& args)
{
    auto answer = call(command, args);
    EXPECT_TRUE(answer.ok) << command << " " << args.dump() << ": " << answer.value.dump();
    return answer.value;
}

std::string InspectWorkspace::refusal(const std::string& command, const nlohmann::json& args)
{
    auto answer = call(command, args);
    EXPECT_FALSE(answer.ok) << command << " " << args.dump() << " succeeded: " << answer.value.dump();
    return answer.value.is_string() ? answer.value.get<std::string>() : answer.value.dump();
}

void InspectWorkspace::sql(const std::string& statements, bool without_foreign_keys)
{
    auto connection = database->lock();
    if (without_foreign_keys) {
        ASSERT_TRUE(connection->execute_batch("PRAGMA foreign_keys = OFF"));
    }
    auto run = connection->execute_batch(statements);
    if (without_foreign_keys) {
        ASSERT_TRUE(connection->execute_batch("PRAGMA foreign_keys = ON"));
    }
    ASSERT_TRUE(run) << run.error().message() << "\n" << statements;
}

void InspectWorkspace::script(const nlohmann::json& answers) { m_home.write("dialog-script.json", answers.dump()); }

std::string InspectWorkspace::script_text() const
{
    return std::filesystem::exists(m_script) ? read_text(m_script) : std::string();
}

} // namespace ostrel::testing

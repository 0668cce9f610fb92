/*
 * Sets up and tears down the session each command test runs in. start() opens settings, database,
 * guard, optional watcher and scripted dialogs, registers them with an App and binds the command
 * handlers to a Dispatcher; stop() lets go of them from the dispatcher down. answer() and
 * refusal() both go through call() and differ only in the outcome they expect. The folders under
 * home outlive a restart, so a new session finds what the previous one left on disk. The watcher
 * takes its time from m_now, which moves only when watcher_reports_change_in() advances it.
 */
#include "documents/commands_fixture.hpp"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "commands/app_data.hpp"
#include "commands/documents.hpp"
#include "commands/draft_snapshots.hpp"
#include "commands/outline.hpp"
#include "commands/workspace.hpp"
#include "database/vector_extension.hpp"
#include "filesystem/settings_workspace_roots.hpp"
#include "filesystem/watch/inotify_tree_watcher.hpp"
#include "support/database_probe.hpp"

namespace ostrel::testing {

CommandsFixture::CommandsFixture()
{
    std::filesystem::create_directories(data_dir());
    std::filesystem::create_directories(workspace());
    // Called for its side effect: XDG_DATA_HOME must be set before the first command moves a file
    // to the trash.
    trash_folder();
    auto registered = register_vector_extension();
    EXPECT_TRUE(registered) << registered.error().message();
    start(WithWatcher::Yes);
}

CommandsFixture::~CommandsFixture()
{
    stop();
}

std::filesystem::path CommandsFixture::trash_folder()
{
    // A temporary folder (the same file system as the tests' workspaces) so that no test ever
    // fills the user's own trash.
    static const TempDir data_home;
    // A static initialiser runs once per process, so later calls only return the path.
    static const bool set = [] {
        ::setenv("XDG_DATA_HOME", data_home.path().c_str(), 1);
        return true;
    }();
    (void)set;
    return data_home.path() / "Trash";
}

void CommandsFixture::start(WithWatcher with_watcher)
{
    config = std::make_shared<OstrelConfig>(new_app_config(data_dir()));
    auto opened = open_database(config->database_path());
    // ASSERT_TRUE returns from start() on failure and leaves app null, which is why stop() tests
    // it.
    ASSERT_TRUE(opened) << opened.error().message();
    database = *opened;
    WriteGuardConfig guard_config;
    guard_config.app_data_dir = config->app_data_dir();
    guard_config.workspace_roots = settings_workspace_roots(config);
    guard = std::shared_ptr<WriteGuard>(
        load_write_guard(config->app_data_dir() / "gesture-opens.json", std::move(guard_config)));
    if (with_watcher == WithWatcher::Yes) {
        FileWatcher::Options options;
        options.backend = create_inotify_tree_watcher;
        // The lock is needed because the watcher may ask for the time from another thread while a
        // test moves m_now.
        options.now = [this] {
            std::lock_guard lock(m_clock_mutex);
            return m_now;
        };
        options.exists = [](const std::filesystem::path& path) {
            std::error_code error;
            return std::filesystem::exists(path, error);
        };
        auto started = FileWatcher::start({}, std::move(options));
        ASSERT_TRUE(started) << started.error().message();
        watcher = *started;
    }
    dialogs = std::make_shared<ScriptedFileDialogs>(dialog_script());

    app = std::make_unique<App>(std::make_unique<QueueMainLoop>(), AppPaths{}, std::vector<std::string>{},
                                std::filesystem::current_path());
    // The window belongs to the fixture, not to the App, so the themes it recorded survive a
    // restart.
    app->set_window_backend(&window);
    app->services().manage(config);
    app->services().manage(database);
    app->services().manage(guard);
    if (watcher)
        app->services().manage(watcher);
    app->services().manage<FileDialogs>(dialogs);
    CommandHandlers handlers;
    bind_documents_commands(handlers);
    bind_workspace_commands(handlers);
    bind_draft_snapshots_commands(handlers);
    bind_outline_commands(handlers);
    bind_app_data_commands(handlers);
    dispatcher = std::make_unique<Dispatcher>(*app, std::move(handlers));
}

void CommandsFixture::stop()
{
    // The dispatcher holds a reference to the App and has to go before it.
    dispatcher.reset();
    if (app)
        app->set_window_backend(nullptr);
    app.reset();
    dialogs.reset();
    watcher.reset();
    guard.reset();
    database.reset();
    config.reset();
}

void CommandsFixture::restart(WithWatcher with_watcher)
{
    stop();
    start(with_watcher);
}

Answer CommandsFixture::call(const std::string& name, nlohmann::json args)
{
    return dispatch_and_wait(*dispatcher, name, args);
}

nlohmann::json CommandsFixture::answer(const std::string& name, nlohmann::json args)
{
    auto result = call(name, std::move(args));
    EXPECT_TRUE(result.ok) << name << ": " << result.value.dump();
    return result.value;
}

std::string CommandsFixture::refusal(const std::string& name, nlohmann::json args)
{
    auto result = call(name, std::move(args));
    EXPECT_FALSE(result.ok) << name << " answered " << result.value.dump();
    return result.value.is_string() ? result.value.get<std::string>() : result.value.dump();
}

void CommandsFixture::exec(const std::string& sql) { testing::exec(*database, sql); }

std::vector<std::string> CommandsFixture::column(const std::string& sql) { return testing::column(*database, sql); }

std::int64_t CommandsFixture::count(const std::string& sql)
{
    const auto values = column(sql);
    // -1 means the query gave no row, which no COUNT(*) can produce.
    return values.empty() ? -1 : std::stoll(values.front());
}

void CommandsFixture::write_roots(const std::vector<std::filesystem::path>& roots,
                                  const std::vector<std::filesystem::path>& indexing)
{
    std::string text = "workspaces:\n  roots:\n";
    for (const auto& root : roots) {
        // Paths are compared as written, so a root in `indexing` must be spelled as it is in
        // `roots`.
        const bool on = std::find(indexing.begin(), indexing.end(), root) != indexing.end();
        text += "  - path: " + root.string() + "\n    indexing: " + (on ? "true" : "false") + "\n";
    }
    // Without entries the text would end in a bare "roots:", which YAML reads as null and not as
    // an empty list.
    if (roots.empty())
        text = "workspaces:\n  roots: []\n";
    home.write("data/settings.yaml", text);
}

std::filesystem::path CommandsFixture::make_folder(const std::string& relative) const
{
    const auto folder = workspace() / relative;
    std::filesystem::create_directories(folder);
    // Symbolic links are resolved here so that tests can compare this path with the ones commands
    // answer.
    return std::filesystem::canonical(folder);
}

bool CommandsFixture::watcher_reports_change_in(const std::filesystem::path& folder)
{
    if (!watcher)
        return false;
    const auto probe = folder / "watch-probe.txt";
    {
        // The inner scope closes the stream, so the text has reached the file before the polling
        // starts.
        std::ofstream out(probe);
        out << "probe";
    }
    // Notifications come from the backend's thread; give them ample chances to arrive, moving the
    // watcher's clock past the settling delay each time.
    for (int attempt = 0; attempt < 300; ++attempt) {
        {
            std::lock_guard lock(m_clock_mutex);
            m_now += std::chrono::seconds(1);
        }
        for (const SettledChange& change : watcher->collect_settled_changes()) {
            if (change.path.string().starts_with(folder.string())) {
                std::filesystem::remove(probe);
                return true;
            }
        }
        // 300 rounds of 10 ms bound the real wait at about three seconds, while the watcher's
        // clock moves up to 300 seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::filesystem::remove(probe);
    return false;
}

} // namespace ostrel::testing

/*
 * Builds the in-process application that the move tests run against, and the helpers that seed and
 * read its disk and database. During static initialisation HOME and XDG_DATA_HOME are pointed at a
 * temporary folder, which a second static object removes at exit. The MovesApp constructor then
 * works in a fixed order: folders, settings, database, write guard, services, handlers,
 * dispatcher. call() goes through that dispatcher, while add_row(), row() and count() lock the
 * same Database object that is registered for the commands, so tests see the effects directly.
 */
#include "document_files/moves/moves_test_support.hpp"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "commands/file_moves.hpp"
#include "database/vector_extension.hpp"
#include "filesystem/write_guard_startup.hpp"
#include "settings/settings_store.hpp"
#include "util/log.hpp"

namespace ostrel::testing {

namespace {

namespace fs = std::filesystem;

// Set while the program starts, before GIO can read and keep the user's own folders.
const fs::path k_trash_home = [] {
    std::string pattern = (fs::temp_directory_path() / "ostrel-moves-home-XXXXXX").string();
    // mkdtemp replaces the X characters inside pattern, so the string holds the real folder name
    // afterwards. Without a private folder the tests would use the user's own trash, hence the
    // abort.
    if (!mkdtemp(pattern.data()))
        std::abort();
    setenv("HOME", pattern.c_str(), 1);
    setenv("XDG_DATA_HOME", pattern.c_str(), 1);
    // The final 0 keeps an OSTREL_LOG that the caller has set, unlike the 1 above, which
    // overwrites. It has to come before the log reads the environment.
    setenv("OSTREL_LOG", "error", 0);
    log::init_from_environment();
    return fs::path(pattern);
}();

// The home folder goes when the program ends.
struct TrashHomeCleanup {
    // k_trash_home is defined earlier in this file and so is destroyed later, which keeps it valid
    // here. The error_code form keeps a failed removal from throwing out of the destructor.
    ~TrashHomeCleanup()
    {
        std::error_code ignored;
        fs::remove_all(k_trash_home, ignored);
    }
} k_trash_home_cleanup;

} // namespace

const fs::path& trash_home() { return k_trash_home; }
fs::path trash_files_folder() { return k_trash_home / "Trash" / "files"; }

void write_file(const fs::path& path, const std::string& content)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

MovesApp::MovesApp(const std::function<void(CommandHandlers&)>& bind_more) : m_data_dir(m_home / "data"), m_root(m_home / "work")
{
    fs::create_directories(m_data_dir);
    fs::create_directories(m_root);
    // canonical() needs an existing folder, so this follows the creation. Tests compare paths as
    // text and depend on one spelling of the root.
    m_root = fs::canonical(m_root);
    m_config = std::make_shared<OstrelConfig>(new_app_config(m_data_dir));
    set_roots({m_root});
    auto registered = register_vector_extension();
    EXPECT_TRUE(registered) << registered.error().message();
    auto opened = open_database(m_config->database_path());
    if (!opened) {
        ADD_FAILURE() << "open_database: " << opened.error().message();
        // m_db, m_guard, m_app and m_dispatcher stay null on this path, and the recorded failure
        // marks the test as failed.
        return;
    }
    m_db = *opened;
    // The template library's folder exists before the guard grants it, as at start-up.
    fs::create_directories(m_data_dir / "templates");
    m_guard = std::shared_ptr<WriteGuard>(start_write_guard(m_config, m_home / "config"));
    AppPaths paths;
    paths.data_dir = m_data_dir;
    paths.config_dir = m_home / "config";
    m_app = std::make_unique<App>(std::make_unique<QueueMainLoop>(), paths, std::vector<std::string>{},
                                  fs::current_path());
    // The App shares these objects with the fixture, so db() and guard() show the tests the same
    // state that the services hold.
    m_app->services().manage(m_config);
    m_app->services().manage(m_db);
    m_app->services().manage(m_guard);
    CommandHandlers handlers;
    bind_file_moves_commands(handlers);
    if (bind_more)
        bind_more(handlers);
    // The handlers are moved into the dispatcher, so every command group has to be bound before
    // this line.
    m_dispatcher = std::make_unique<Dispatcher>(*m_app, std::move(handlers));
}

// The dispatcher was built on *m_app and therefore goes first. The remaining members follow in
// reverse order of declaration, which leaves the temporary folder until last.
MovesApp::~MovesApp()
{
    // The runtime's threads end with the App, before the database goes.
    m_dispatcher.reset();
    m_app.reset();
}

std::string MovesApp::root_text(const std::string& relative) const
{
    // Joining an empty path would append a separator, giving "work/" where the root's text is
    // "work".
    return relative.empty() ? m_root.string() : (m_root / relative).string();
}

void MovesApp::set_roots(const std::vector<fs::path>& roots)
{
    // Starting from the defaults each time makes this a replacement: roots from an earlier call
    // are dropped, not added to.
    UserConfig settings = default_user_config();
    for (const auto& root : roots)
        settings.workspaces.roots.push_back({root.string(), false});
    auto saved = save_user_config(*m_config, settings);
    ASSERT_TRUE(saved) << saved.error().message();
}

void MovesApp::set_test_hooks(TestHooks hooks)
{
    EXPECT_TRUE(m_app->services().manage(std::make_shared<TestHooks>(std::move(hooks))));
}

Answer MovesApp::call(const std::string& command, const nlohmann::json& args)
{
    return dispatch_and_wait(*m_dispatcher, command, args);
}

void MovesApp::add_row(const std::string& id, const std::string& file_path, const std::optional<std::string>& category,
                       int chunks)
{
    auto locked = m_db->lock();
    // The stored name and title match neither the path nor each other, so a test can tell whether
    // a command rewrote these columns.
    auto insert = locked->prepare(
        "INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title, category) "
        "VALUES (?1, ?2, 'old-name.md', 'hash', '2025-01-01T00:00:00+00:00', 'Front-matter title', ?3)");
    ASSERT_TRUE(insert) << insert.error().message();
    ASSERT_TRUE(insert->bind_all(id, file_path, category));
    auto inserted = insert->execute();
    ASSERT_TRUE(inserted) << inserted.error().message();
    // Indexes run from 0 to chunks - 1: chunks = 2 inserts 0 and 1, and the default 0 inserts
    // nothing.
    for (int chunk_idx = 0; chunk_idx < chunks; ++chunk_idx) {
        auto chunk = locked->prepare(
            "INSERT INTO chunks (document_id, chunk_index, content, content_hash) VALUES (?1, ?2, 'text', 'h')");
        ASSERT_TRUE(chunk) << chunk.error().message();
        ASSERT_TRUE(chunk->bind_all(id, chunk_idx));
        auto done = chunk->execute();
        ASSERT_TRUE(done) << done.error().message();
    }
}

std::optional<IndexRow> MovesApp::row(const std::string& id)
{
    auto locked = m_db->lock();
    auto query = locked->prepare("SELECT id, file_path, file_name, title, category FROM document_index WHERE id = ?1");
    EXPECT_TRUE(query) << query.error().message();
    if (!query || !query->bind(1, id))
        return std::nullopt;
    auto stepped = query->step();
    // A failed step and a query without a row both end as nullopt.
    if (!stepped || !*stepped)
        return std::nullopt;
    IndexRow row;
    row.id = query->get<std::string>(0).value_or("");
    row.file_path = query->get<std::string>(1).value_or("");
    row.file_name = query->get<std::string>(2).value_or("");
    row.title = query->get<std::string>(3).value_or("");
    row.category = query->get<std::optional<std::string>>(4).value_or(std::nullopt);
    return row;
}

std::int64_t MovesApp::count(const std::string& sql)
{
    auto locked = m_db->lock();
    auto value = locked->query_int64(sql);
    EXPECT_TRUE(value) << value.error().message();
    return value.value_or(-1);
}

} // namespace ostrel::testing

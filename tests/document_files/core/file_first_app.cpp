/*
 * Builds the application that the command tests drive and wraps its dispatcher and database in
 * helpers that record test failures themselves. The constructor opens the database, configuration
 * and guard, hands those same shared objects to the application's services, and creates the
 * dispatcher last, over the finished application. Commands go through call(), to which answer()
 * and refusal() add the expected outcome. The SQL helpers lock the same database object directly,
 * so a test can arrange and check rows behind the commands' back.
 */
#include "document_files/core/file_first_app.hpp"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "commands/file_first.hpp"
#include "database/vector_extension.hpp"
#include "filesystem/write_guard_startup.hpp"
#include "shell/app.hpp"
#include "util/log.hpp"

namespace ostrel::testing {

namespace {
// Initialized for its side effect. Since overwrite is 0, a level already in the environment, say
// OSTREL_LOG=debug, wins over warn.
const bool k_quiet_logs = [] {
    setenv("OSTREL_LOG", "warn", /*overwrite=*/0);
    log::init_from_environment();
    return true;
}();
} // namespace

FileFirstApp::FileFirstApp() : m_data_dir(m_home / "data"), m_workspace(m_home / "ws")
{
    std::filesystem::create_directories(m_data_dir);
    std::filesystem::create_directories(m_workspace);
    std::filesystem::create_directories(m_home / "systmp");
    // Copied into a string because the setenv below may invalidate the pointer. It stays empty
    // when TMPDIR was unset, which tells the destructor to unset the variable again rather than
    // set it to an empty text.
    if (const char* previous = std::getenv("TMPDIR"))
        m_saved_tmpdir = previous;
    setenv("TMPDIR", (m_home / "systmp").c_str(), 1);

    auto registered = register_vector_extension();
    EXPECT_TRUE(registered) << registered.error().message();
    auto opened = open_database(m_data_dir / "ostrel.db");
    // The ASSERT macros of gtest contain a return that a constructor does not allow, so the
    // failure is recorded by hand.
    if (!opened) {
        ADD_FAILURE() << "open_database: " << opened.error().message();
        return;
    }
    m_db = *opened;
    m_config = std::make_shared<OstrelConfig>(new_app_config(m_data_dir));
    m_guard = std::shared_ptr<WriteGuard>(start_write_guard(m_config, m_home / "config"));
    AppPaths paths;
    paths.data_dir = m_data_dir;
    paths.config_dir = m_home / "config";
    m_app = std::make_unique<App>(std::make_unique<QueueMainLoop>(), paths, std::vector<std::string>{},
                                  std::filesystem::current_path());
    m_app->services().manage(m_config);
    m_app->services().manage(m_db);
    m_app->services().manage(m_guard);
    CommandHandlers handlers;
    bind_file_first_commands(handlers);
    m_dispatcher = std::make_unique<Dispatcher>(*m_app, std::move(handlers));
}

FileFirstApp::~FileFirstApp()
{
    // The dispatcher was built on a reference to the application, so it has to go first.
    m_dispatcher.reset();
    m_app.reset();
    if (m_saved_tmpdir)
        setenv("TMPDIR", m_saved_tmpdir->c_str(), 1);
    else
        unsetenv("TMPDIR");
}

Answer FileFirstApp::call(const std::string& command, const nlohmann::json& args)
{
    return dispatch_and_wait(*m_dispatcher, command, args);
}

nlohmann::json FileFirstApp::answer(const std::string& command, const nlohmann::json& args)
{
    Answer result = call(command, args);
    // EXPECT rather than ASSERT, because the function returns a value; after a refusal the test
    // carries on with whatever result.value holds.
    EXPECT_TRUE(result.ok) << command << " was refused: " << result.refusal();
    return result.value;
}

std::string FileFirstApp::refusal(const std::string& command, const nlohmann::json& args)
{
    Answer result = call(command, args);
    EXPECT_FALSE(result.ok) << command << " answered " << result.value.dump();
    return result.refusal();
}

void FileFirstApp::set_roots(const std::vector<std::pair<std::filesystem::path, bool>>& roots)
{
    std::string yaml = "workspaces:\n  roots:\n";
    // A bare "roots:" with nothing below it would be a YAML null, so the empty list is spelled
    // out.
    if (roots.empty())
        yaml = "workspaces:\n  roots: []\n";
    for (const auto& [path, indexing] : roots)
        yaml += "    - path: \"" + path.string() + "\"\n      indexing: " + (indexing ? "true" : "false") + "\n";
    // The stream is a temporary, closed at the end of this statement, so the settings are on disk
    // before the next command runs. Each call replaces all earlier roots.
    std::ofstream(m_config->settings_path(), std::ios::trunc) << yaml;
}

std::string FileFirstApp::write_doc(const std::string& relative, const std::string& content) const
{
    const std::filesystem::path path = m_workspace / relative;
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps the bytes exactly as given; tests compare sizes, hashes and invalid UTF-8.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    return path.string();
}

void FileFirstApp::execute(const std::string& sql)
{
    auto locked = m_db->lock();
    auto done = locked->execute_batch(sql);
    ASSERT_TRUE(done) << sql << ": " << done.error().message();
}

std::optional<std::string> FileFirstApp::query_text(const std::string& sql)
{
    auto locked = m_db->lock();
    auto value = locked->query_text(sql);
    EXPECT_TRUE(value) << sql << ": " << value.error().message();
    // An SQL error gives the same empty result as NULL or no row, but has already failed the test
    // above.
    return value ? *value : std::nullopt;
}

std::int64_t FileFirstApp::count(const std::string& sql)
{
    auto locked = m_db->lock();
    auto value = locked->query_int64(sql);
    EXPECT_TRUE(value) << sql << ": " << value.error().message();
    // No COUNT gives -1, so an error cannot pass for a real number.
    return value ? *value : -1;
}

// The default hash "h" cannot equal a real SHA-256 text, so a test can tell whether indexing has
// refreshed the row.
void FileFirstApp::insert_row(const std::string& id, const std::string& path, const std::optional<std::string>& hash)
{
    auto locked = m_db->lock();
    auto statement = locked->prepare(
        "INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title) "
        "VALUES (?1, ?2, 'n', ?3, '2025-01-01T00:00:00+00:00', 't')");
    ASSERT_TRUE(statement) << statement.error().message();
    ASSERT_TRUE(statement->bind_all(id, path, hash));
    auto done = statement->execute();
    ASSERT_TRUE(done) << done.error().message();
}

std::string doc_with_id(const std::string& id, const std::string& body)
{
    return "---\nid: " + id + "\ntitle: A title\n---\n\n" + body;
}

} // namespace ostrel::testing

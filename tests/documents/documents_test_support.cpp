/*
 * Builds a throwaway installation on disk for the document tests and gives them short ways to run
 * SQL on it. The constructor works in order: folders, configuration, vector extension, database
 * and last the write guard, which takes its folder and roots from the configuration. The fixture
 * rows hang together by the document's id, from the index row to its chunk, embedding and queue
 * job. RecordingWatcher takes the place of a real folder watcher.
 */
#include "documents/documents_test_support.hpp"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "support/database_probe.hpp"

#include "database/vec_tables.hpp"
#include "database/vector_extension.hpp"
#include "filesystem/settings_workspace_roots.hpp"
#include "util/log.hpp"

namespace ostrel::testing {

Installation::Installation()
{
    std::filesystem::create_directories(m_dir / "data");
    std::filesystem::create_directories(workspace());
    m_config = std::make_shared<const OstrelConfig>(m_dir / "data");
    auto registered = register_vector_extension();
    EXPECT_TRUE(registered) << registered.error().message();
    auto database = open_database(m_config->database_path());
    // ASSERT macros return from the function and so cannot be used in a constructor. After a
    // failed open m_database stays null, while the guard is still built.
    if (!database)
        ADD_FAILURE() << "open_database: " << database.error().message();
    else
        m_database = *database;
    WriteGuardConfig guard_config;
    guard_config.app_data_dir = m_config->app_data_dir();
    guard_config.workspace_roots = settings_workspace_roots(m_config);
    m_guard = load_write_guard(m_config->app_data_dir() / "gesture-opens.json", std::move(guard_config));
}

void Installation::exec(const std::string& sql) { testing::exec(*m_database, sql); }

std::vector<std::string> Installation::column(const std::string& sql) { return testing::column(*m_database, sql); }

std::int64_t Installation::count(const std::string& sql)
{
    const auto values = column(sql);
    // No COUNT(*) gives -1, so a query without rows cannot pass for a real zero. stoll throws on
    // text that is no number, such as the "NULL" that column gives for NULL.
    return values.empty() ? -1 : std::stoll(values.front());
}

void Installation::add_indexed_document(const std::string& id, const std::string& path)
{
    const std::string name = std::filesystem::path(path).filename().string();
    exec("INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title, embed_status) "
         "VALUES ('" + id + "', '" + path + "', '" + name + "', 'hash', '2025-01-01T00:00:00+00:00', '" + name +
         "', 'done')");
    exec("INSERT INTO chunks (document_id, chunk_index, content, content_hash) VALUES ('" + id + "', 0, 'text', 'h')");
    const auto models = column("SELECT id FROM embedding_models ORDER BY id LIMIT 1");
    const std::string table = vec_table();
    // Without a model or a vector table the document gets only its index row, chunk and queue job.
    if (!models.empty() && !table.empty()) {
        // The database assigns the chunk's id, so it is looked up by document; the chunk must
        // therefore be inserted first.
        const std::string chunk = "(SELECT id FROM chunks WHERE document_id = '" + id + "')";
        // The rest of the name is the number of dimensions: 384 in the name gives zeroblob(384 *
        // 4), a zero vector with four bytes for each dimension.
        const std::string dimensions = table.substr(k_vec_table_prefix.size());
        exec("INSERT INTO chunk_embeddings (chunk_id, model_id, vec_table) VALUES (" + chunk + ", " + models.front() +
             ", '" + table + "')");
        exec("INSERT INTO " + table + " (chunk_id, embedding) VALUES (" + chunk + ", zeroblob(" + dimensions + " * 4))");
    }
    exec("INSERT INTO indexing_queue (document_id, operation, priority, status) VALUES ('" + id + "', 'embed', 5, 'pending')");
}

std::string Installation::vec_table()
{
    // The pattern is a rough filter, as LIKE reads _ as any one character; each name is therefore
    // checked again.
    for (const std::string& name : column("SELECT name FROM sqlite_master WHERE name LIKE 'vec_chunks_%'"))
        if (is_valid_vec_table_name(name))
            return name;
    return "";
}

Result<void> RecordingWatcher::watch_path(const std::filesystem::path& folder)
{
    // Fails before recording, so watched holds only folders that were accepted.
    if (fail_watch)
        return fail("Failed to watch ", folder.string(), ": inotify limit reached");
    watched.push_back(folder.string());
    return ok();
}

Result<void> RecordingWatcher::unwatch_path(const std::filesystem::path& folder)
{
    if (fail_unwatch)
        return fail("Failed to unwatch ", folder.string(), ": gone");
    unwatched.push_back(folder.string());
    return ok();
}

void write_many_files(const std::filesystem::path& folder, std::size_t count)
{
    std::filesystem::create_directories(folder);
    // Each stream is a temporary that closes at the end of its statement, so a large count does
    // not pile up open files.
    for (std::size_t index = 0; index < count; ++index)
        std::ofstream(folder / ("f" + std::to_string(index) + ".txt")) << "x";
}

} // namespace ostrel::testing

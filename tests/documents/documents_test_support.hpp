#pragma once

// A small installation for the document tests: an application data folder with its settings
// file, a real database file with the schema, a workspace folder, and a write guard over the
// settings' roots; all below one TempDir.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "database/database.hpp"
#include "documents/workspace_root_operations.hpp"
#include "filesystem/write_guard.hpp"
#include "settings/ostrel_config.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {

class Installation {
public:
    Installation();

    const TempDir& dir() const { return m_dir; }
    const OstrelConfig& config() const { return *m_config; }
    Database& database() { return *m_database; }
    WriteGuard& guard() { return *m_guard; }
    // A folder outside the application data folder for roots and documents.
    std::filesystem::path workspace() const { return m_dir / "workspace"; }

    // Runs SQL on the database, failing the test on error.
    void exec(const std::string& sql);
    // The first column of each row, as text ("NULL" for NULL).
    std::vector<std::string> column(const std::string& sql);
    std::int64_t count(const std::string& sql);

    // An index row for `path` with one chunk, its embedding row (and vector, when the vector table
    // exists) and a pending chunk job.
    void add_indexed_document(const std::string& id, const std::string& path);

    // The vector table the fixture rows go into ("" when the vector extension is missing).
    std::string vec_table();

private:
    TempDir m_dir;
    std::shared_ptr<const OstrelConfig> m_config;
    std::shared_ptr<Database> m_database;
    std::unique_ptr<WriteGuard> m_guard;
};

// A watcher that records what it was asked and fails when told to.
class RecordingWatcher : public documents::RootWatcher {
public:
    Result<void> watch_path(const std::filesystem::path& folder) override;
    Result<void> unwatch_path(const std::filesystem::path& folder) override;

    std::vector<std::string> watched;
    std::vector<std::string> unwatched;
    bool fail_watch = false;
    bool fail_unwatch = false;
};

// Writes `count` small files into `folder` (created), named f0.txt, f1.txt, ...
void write_many_files(const std::filesystem::path& folder, std::size_t count);

} // namespace ostrel::testing

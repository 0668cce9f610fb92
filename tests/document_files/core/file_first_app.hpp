#pragma once

// What the tests of the file-first commands share: an in-process application with a real
// database, configuration handle and write guard in a fresh folder, the file-first commands bound
// behind the real dispatcher, and a workspace folder that the settings can name as a root.
//
// The system's temporary folder is pointed at a folder of its own beside the workspace for the
// life of the fixture, so that the workspace (itself below the real temporary folder) is not
// taken for temporary files, which are never chunked.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/dispatcher.hpp"
#include "database/database.hpp"
#include "filesystem/write_guard.hpp"
#include "settings/ostrel_config.hpp"
#include "support/dispatch_call.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {

class FileFirstApp {
public:
    FileFirstApp();
    ~FileFirstApp();

    // One call through the dispatcher, waited for.
    Answer call(const std::string& command, const nlohmann::json& args = nlohmann::json::object());
    // The result, failing the test when the call was refused.
    nlohmann::json answer(const std::string& command, const nlohmann::json& args = nlohmann::json::object());
    // The refusal text, failing the test when the call succeeded.
    std::string refusal(const std::string& command, const nlohmann::json& args = nlohmann::json::object());

    // Writes settings.yaml with these roots (path, indexing) in order.
    void set_roots(const std::vector<std::pair<std::filesystem::path, bool>>& roots);
    // The workspace folder as a root with indexing `indexing`.
    void use_workspace_root(bool indexing = true) { set_roots({{m_workspace, indexing}}); }

    // Writes a file below the workspace (folders created); gives its path text.
    std::string write_doc(const std::string& relative, const std::string& content) const;
    std::string doc_path(const std::string& relative) const { return (m_workspace / relative).string(); }

    // Runs SQL on the database, failing the test on error.
    void execute(const std::string& sql);
    // The first column of the first row as text (NULL and no row: nothing).
    std::optional<std::string> query_text(const std::string& sql);
    std::int64_t count(const std::string& sql);
    // Inserts a bare document_index row.
    void insert_row(const std::string& id, const std::string& path, const std::optional<std::string>& hash = "h");

    Database& db() { return *m_db; }
    WriteGuard& guard() { return *m_guard; }
    const OstrelConfig& config() const { return *m_config; }
    const std::filesystem::path& home() const { return m_home.path(); }
    const std::filesystem::path& workspace() const { return m_workspace; }
    const std::filesystem::path& data_dir() const { return m_data_dir; }

private:
    TempDir m_home;
    std::filesystem::path m_data_dir;
    std::filesystem::path m_workspace;
    std::optional<std::string> m_saved_tmpdir;
    std::shared_ptr<OstrelConfig> m_config;
    std::shared_ptr<Database> m_db;
    std::shared_ptr<WriteGuard> m_guard;
    std::unique_ptr<App> m_app;
    std::unique_ptr<Dispatcher> m_dispatcher;
};

// A document text with front matter holding `id`, then `body`.
std::string doc_with_id(const std::string& id, const std::string& body = "Body text.\n");

} // namespace ostrel::testing

#pragma once

// What the tests of moving, renaming, trashing and bringing in files share: an in-process
// application behind the real dispatcher, with a real database, the configuration handle and
// the write guard as start-up builds them, and a workspace root "work" in a TempDir that the
// settings file lists.
//
// The process's HOME and XDG_DATA_HOME point into a folder of the test program's own (set before
// any test runs, because GIO reads them once), so the desktop trash of these tests is
// <trash_home>/Trash and never the user's.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/dispatcher.hpp"
#include "database/database.hpp"
#include "filesystem/write_guard.hpp"
#include "settings/ostrel_config.hpp"
#include "shell/test_hooks.hpp"
#include "support/dispatch_call.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {

// One `document_index` row as the tests look at it.
struct IndexRow {
    std::string id;
    std::string file_path;
    std::string file_name;
    std::string title;
    std::optional<std::string> category;
};

// The folder that HOME and XDG_DATA_HOME name for the whole test program.
const std::filesystem::path& trash_home();
std::filesystem::path trash_files_folder();

class MovesApp {
public:
    // `bind_more` binds further command groups beside the moves commands.
    explicit MovesApp(const std::function<void(CommandHandlers&)>& bind_more = {});
    ~MovesApp();

    // Calls `command` with `args` through the dispatcher and waits for its one answer.
    Answer call(const std::string& command, const nlohmann::json& args);

    // The workspace root <home>/work (configured, canonical).
    const std::filesystem::path& root() const { return m_root; }
    std::string root_text(const std::string& relative = "") const;
    const TempDir& home() const { return m_home; }
    const std::filesystem::path& data_dir() const { return m_data_dir; }

    // Replaces the configured roots.
    void set_roots(const std::vector<std::filesystem::path>& roots);

    Database& db() { return *m_db; }
    WriteGuard& guard() { return *m_guard; }
    // Registers the test flavour's hooks (once: the first registration stays).
    void set_test_hooks(TestHooks hooks);
    // The application handle, to register further services.
    App& shell() { return *m_app; }

    // Inserts a row for `file_path` (and `chunks` chunks of it).
    void add_row(const std::string& id, const std::string& file_path, const std::optional<std::string>& category = {},
                 int chunks = 0);
    std::optional<IndexRow> row(const std::string& id);
    std::int64_t count(const std::string& sql);

private:
    TempDir m_home;
    std::filesystem::path m_data_dir;
    std::filesystem::path m_root;
    std::shared_ptr<OstrelConfig> m_config;
    std::shared_ptr<Database> m_db;
    std::shared_ptr<WriteGuard> m_guard;
    std::unique_ptr<App> m_app;
    std::unique_ptr<Dispatcher> m_dispatcher;
};

// Writes `content` to `path`, creating its folders.
void write_file(const std::filesystem::path& path, const std::string& content);

} // namespace ostrel::testing

#pragma once

// A real installation for the command tests: an application data folder with its settings file
// and database, a workspace folder, the write guard, and optionally the real folder watcher (over
// inotify, with a clock the test moves on); an in-process App whose dispatcher has the document,
// workspace, draft, outline and app-data commands bound, with the services registered as
// start-up registers them, the folder dialog being the scripted one. `restart()` ends the session and starts a new one on the same folders,
// as a restart of the application would.

#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/dispatcher.hpp"
#include "database/database.hpp"
#include "document_files/inspect/scripted_file_dialogs.hpp"
#include "filesystem/watch/file_watcher.hpp"
#include "filesystem/write_guard.hpp"
#include "settings/ostrel_config.hpp"
#include "shell/window_backend.hpp"
#include "support/dispatch_call.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {

// Records the themes the commands set.
class ThemeRecorder final : public WindowBackend {
public:
    Result<void> create_main_window() override { return ok(); }
    void focus_main_window() override {}
    void set_theme(WindowTheme theme) override
    {
        std::lock_guard lock(m_mutex);
        m_themes.push_back(theme);
    }
    std::vector<WindowTheme> themes() const
    {
        std::lock_guard lock(m_mutex);
        return m_themes;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<WindowTheme> m_themes;
};

enum class WithWatcher { Yes, No };

class CommandsFixture : public ::testing::Test {
protected:
    CommandsFixture();
    ~CommandsFixture() override;

    // Ends the session (dispatcher, services, database) and starts a new one on the same folders.
    void restart(WithWatcher watcher = WithWatcher::Yes);

    // One call through the dispatcher, waited for.
    Answer call(const std::string& name, nlohmann::json args = nlohmann::json::object());
    // The call's answer, failing the test when it was refused.
    nlohmann::json answer(const std::string& name, nlohmann::json args = nlohmann::json::object());
    // The refusal's text, failing the test when the call succeeded.
    std::string refusal(const std::string& name, nlohmann::json args = nlohmann::json::object());

    // Runs SQL, failing the test on error; the first column of each row as text ("NULL" for NULL).
    void exec(const std::string& sql);
    std::vector<std::string> column(const std::string& sql);
    std::int64_t count(const std::string& sql);

    // Writes settings.yaml with these roots (indexing off unless listed in `indexing`).
    void write_roots(const std::vector<std::filesystem::path>& roots,
                     const std::vector<std::filesystem::path>& indexing = {});
    // Makes a folder under the workspace and returns its canonical path.
    std::filesystem::path make_folder(const std::string& relative) const;

    // True once the watcher reports a change under `folder` after a file was written there;
    // false when none came within a generous bound (the folder is not watched).
    bool watcher_reports_change_in(const std::filesystem::path& folder);

    std::filesystem::path data_dir() const { return home / "data"; }
    std::filesystem::path workspace() const { return home / "workspace"; }

    TempDir home;
    std::shared_ptr<OstrelConfig> config;
    std::shared_ptr<Database> database;
    std::shared_ptr<WriteGuard> guard;
    std::shared_ptr<FileWatcher> watcher;
    // The folder dialog answers what the test writes into this script (see scripted_file_dialogs.hpp).
    std::filesystem::path dialog_script() const { return home / "dialog-script.json"; }
    std::shared_ptr<ScriptedFileDialogs> dialogs;
    // Where the trash of the test program goes: XDG_DATA_HOME, set once for the whole process
    // (the desktop library reads it once).
    static std::filesystem::path trash_folder();
    ThemeRecorder window;
    std::unique_ptr<App> app;
    std::unique_ptr<Dispatcher> dispatcher;

private:
    void start(WithWatcher with_watcher);
    void stop();

    std::mutex m_clock_mutex;
    FileWatcher::Clock::time_point m_now = FileWatcher::Clock::now();
};

} // namespace ostrel::testing

#pragma once

// An in-process application for the index, recipe-folder and dialog commands: a real data folder
// in a temporary home, the real database file, write guard and recipe registry registered as
// start-up registers them, scripted dialogs, and the dispatcher over the commands' handlers. The
// main loop runs on a thread of its own, standing in for the window's thread. No background task
// runs, so nothing changes the database behind a test's back.

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/dispatcher.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {

class Database;
class OstrelConfig;
class OstrelRegistry;
class ScriptedFileDialogs;
class WriteGuard;

namespace testing {

struct Answer {
    bool ok = false;
    nlohmann::json value;
};

// The folder the trash of this test program lands in (XDG_DATA_HOME, set once before any GLib
// call): "<folder>/Trash/files".
const std::filesystem::path& trash_home();

class InspectWorkspace {
public:
    InspectWorkspace();
    ~InspectWorkspace();

    // Dispatches one call with JSON arguments and waits for its one answer.
    Answer call(const std::string& command, const nlohmann::json& args = nlohmann::json::object());
    // The answer's value of a call that must succeed.
    nlohmann::json ok(const std::string& command, const nlohmann::json& args = nlohmann::json::object());
    // The refusal text of a call that must fail.
    std::string refusal(const std::string& command, const nlohmann::json& args = nlohmann::json::object());

    // Runs SQL on the database (foreign keys off for the batch when `without_foreign_keys`).
    void sql(const std::string& statements, bool without_foreign_keys = false);

    // Writes the answers of the scripted dialogs.
    void script(const nlohmann::json& answers);
    std::string script_text() const;

    std::filesystem::path data() const { return m_home / "data"; }
    std::filesystem::path recipes() const { return data() / "ostrels"; }
    const TempDir& home() const { return m_home; }

    std::shared_ptr<Database> database;
    std::shared_ptr<OstrelConfig> config;
    std::shared_ptr<WriteGuard> guard;
    std::shared_ptr<OstrelRegistry> registry;
    std::shared_ptr<ScriptedFileDialogs> dialogs;

private:
    TempDir m_home;
    std::filesystem::path m_script;
    std::unique_ptr<App> m_app;
    std::unique_ptr<Dispatcher> m_dispatcher;
    std::thread m_loop;
};

} // namespace testing
} // namespace ostrel

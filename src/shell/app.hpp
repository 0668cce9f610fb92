#pragma once

// The application handle: what every command, background task and the shell's backends share. It
// owns the registry of shared services, the runtime, the main loop and the event fan-out to the page.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/main_loop.hpp"
#include "runtime/runtime.hpp"
#include "shell/event_sink.hpp"
#include "shell/service_registry.hpp"
#include "shell/window_backend.hpp"
#include "util/result.hpp"

namespace ostrel {

// Where the application keeps its files; resolved once from the environment at start.
struct AppPaths {
    // $OSTREL_DATA_DIR, else $XDG_DATA_HOME/com.ostrel.app, else ~/.local/share/com.ostrel.app.
    std::optional<std::filesystem::path> data_dir;
    // $OSTREL_CONFIG_DIR, else $XDG_CONFIG_HOME, else ~/.config.
    std::optional<std::filesystem::path> config_dir;
    std::string error; // why a folder could not be told, when one is missing

    static AppPaths from_environment();
};

class App {
public:
    App(std::unique_ptr<MainLoop> main_loop, AppPaths paths, std::vector<std::string> launch_args,
        std::filesystem::path working_dir);
    ~App();

    ServiceRegistry& services() { return m_services; }
    Runtime& runtime() { return *m_runtime; }
    MainLoop& main_loop() { return *m_main_loop; }

    // Sends `event` with `payload` to every page listening. Safe from any thread.
    void emit(const std::string& event, const nlohmann::ordered_json& payload);
    void add_event_sink(std::shared_ptr<EventSink> sink);

    // The application data folder ("Failed to get app_data_dir: " is the caller's to add).
    Result<std::filesystem::path> app_data_dir() const;
    // The user's configuration folder, parent of the folder `ostrel` that holds secrets.db.
    Result<std::filesystem::path> config_dir() const;

    // The command line after the program path, and the folder the program was started in.
    const std::vector<std::string>& launch_args() const { return m_launch_args; }
    const std::filesystem::path& working_dir() const { return m_working_dir; }

    // The window toolkit, when the program shows a window; null otherwise.
    WindowBackend* window() { return m_window; }
    void set_window_backend(WindowBackend* window) { m_window = window; }

    // Asks the main loop to end; `exit_code` becomes the process's exit status.
    void request_exit(int exit_code);
    int exit_code() const { return m_exit_code.load(); }

private:
    ServiceRegistry m_services;
    std::unique_ptr<MainLoop> m_main_loop;
    std::unique_ptr<Runtime> m_runtime;
    AppPaths m_paths;
    std::vector<std::string> m_launch_args;
    std::filesystem::path m_working_dir;
    WindowBackend* m_window = nullptr;
    std::mutex m_sinks_mutex;
    std::vector<std::shared_ptr<EventSink>> m_sinks;
    std::atomic<int> m_exit_code{0};
};

} // namespace ostrel

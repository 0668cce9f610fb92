/*
 * Resolves the program's folders from the environment and runs the shared handle that passes
 * events to the page. A folder that cannot be told is kept as an error text, which comes back only
 * when that folder is asked for. Sinks are added and read under one mutex, so events may be
 * emitted while another thread registers a sink.
 */
#include "shell/app.hpp"

#include <cstdlib>
#include <thread>

namespace ostrel {

namespace {

std::optional<std::filesystem::path> env_path(const char* name)
{
    // A variable set to an empty text counts as unset, so the next fallback is tried.
    const char* value = std::getenv(name);
    if (value && *value)
        return std::filesystem::path(value);
    return std::nullopt;
}

} // namespace

AppPaths AppPaths::from_environment()
{
    AppPaths paths;
    auto home = env_path("HOME");
    if (auto data = env_path("OSTREL_DATA_DIR"))
        paths.data_dir = *data;
    else if (auto xdg = env_path("XDG_DATA_HOME"))
        paths.data_dir = *xdg / "com.ostrel.app";
    else if (home)
        paths.data_dir = *home / ".local" / "share" / "com.ostrel.app";

    if (auto config = env_path("OSTREL_CONFIG_DIR"))
        paths.config_dir = *config;
    else if (auto xdg = env_path("XDG_CONFIG_HOME"))
        paths.config_dir = *xdg;
    else if (home)
        paths.config_dir = *home / ".config";

    if (!paths.data_dir || !paths.config_dir)
        paths.error = "neither OSTREL_DATA_DIR, XDG_DATA_HOME nor HOME is set";
    return paths;
}

App::App(std::unique_ptr<MainLoop> main_loop, AppPaths paths, std::vector<std::string> launch_args,
         std::filesystem::path working_dir)
    : m_main_loop(std::move(main_loop))
    , m_paths(std::move(paths))
    , m_launch_args(std::move(launch_args))
    , m_working_dir(std::move(working_dir))
{
    // hardware_concurrency may return 0 when the count is unknown: 0 or 1 gives 2 and 4, 8 gives 8
    // and 8.
    unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    m_runtime = std::make_unique<Runtime>(cores, std::max(4u, cores));
}

// Shut down while every member still exists: the sinks and their mutex are declared after the
// runtime and would be destroyed before it.
App::~App() { m_runtime->shutdown(); }

void App::emit(const std::string& event, const nlohmann::ordered_json& payload)
{
    // Delivery works on a copy, outside the lock, so a sink may itself emit or add a sink without
    // deadlock.
    std::vector<std::shared_ptr<EventSink>> sinks;
    {
        std::lock_guard lock(m_sinks_mutex);
        sinks = m_sinks;
    }
    for (const auto& sink : sinks)
        sink->deliver(event, payload);
}

void App::add_event_sink(std::shared_ptr<EventSink> sink)
{
    std::lock_guard lock(m_sinks_mutex);
    m_sinks.push_back(std::move(sink));
}

Result<std::filesystem::path> App::app_data_dir() const
{
    if (!m_paths.data_dir)
        return fail(m_paths.error);
    return *m_paths.data_dir;
}

Result<std::filesystem::path> App::config_dir() const
{
    if (!m_paths.config_dir)
        return fail(m_paths.error);
    return *m_paths.config_dir;
}

void App::request_exit(int exit_code)
{
    // Stored before quit, so that the code is in place once the loop ends.
    m_exit_code.store(exit_code);
    m_main_loop->quit();
}

} // namespace ostrel

/*
 * Builds the bridge's dialog service, which sends its events through the App, and its session
 * store, which starts from a file's text and saves through a callback. File errors in either
 * direction are logged as warnings and not passed to the caller.
 */
#include "app/bridge_setup.hpp"

#include "filesystem/atomic_write.hpp"
#include "filesystem/file_read.hpp"
#include "settings/workspace_roots.hpp"
#include "shell/file_dialogs.hpp"
#include "shell/test_hooks.hpp"
#include "util/log.hpp"

namespace ostrel {

std::shared_ptr<BridgeFileDialogs> install_bridge_file_dialogs(App& app)
{
    if (registered_test_hooks(app).dialog_script)
        return nullptr;
    auto dialogs = std::make_shared<BridgeFileDialogs>(
        [&app](const std::string& event, const nlohmann::json& payload) { app.emit(event, payload); },
        home_folder().value_or(std::filesystem::path("/")));
    app.services().manage<FileDialogs>(dialogs);
    return dialogs;
}

std::shared_ptr<BridgeSessions> load_bridge_sessions(const std::filesystem::path& app_data)
{
    auto file = app_data / k_bridge_sessions_file;
    // With an error code, exists() reports failure as false instead of throwing, so the sessions
    // then start from empty text.
    std::error_code missing;
    std::string stored;
    if (std::filesystem::exists(file, missing)) {
        if (auto read = read_file_bytes(file))
            stored = std::move(*read);
        else
            log::get("ostrel_lib::shell::bridge")->warn("reading {}: {}", file.string(), read.error().message());
    }
    // The path is captured by value because the callback outlives this call.
    return std::make_shared<BridgeSessions>(stored, [file](const std::string& text) {
        if (auto written = write_file_atomically(file, text); !written)
            log::get("ostrel_lib::shell::bridge")->warn("writing {}: {}", file.string(), written.error().message());
    });
}

} // namespace ostrel

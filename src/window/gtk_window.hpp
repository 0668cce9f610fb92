#pragma once

// The main window: a GTK window holding a WebKitGTK webview on the embedded page.
//
// The page is served under the custom scheme "ostrel-app" (registered secure and CORS-enabled, so
// fetch() and crypto.subtle work); a POST to "ostrel-app://app/ipc/<command>" is one invocation of
// the dispatcher, answered asynchronously. Events reach the page by evaluating
// `window.__ostrelEmit(name, payload)`. The webview's data (local storage) lives in the application
// data folder. Navigation outside the page and new windows are refused by the navigation policy.
//
// All GTK calls happen on the main thread; deliver() and answers from worker threads are posted there.

#include <memory>
#include <string>

#include "shell/app.hpp"
#include "shell/app_window.hpp"

namespace ostrel {

class MainWindow final : public AppWindow {
public:
    MainWindow(App& app, const EmbeddedAssets& assets, MainWindowConfig config, std::string content_security_policy,
              WindowHooks hooks);
    ~MainWindow() override;

    Result<void> create_main_window() override;
    void focus_main_window() override;
    void set_theme(WindowTheme theme) override;
    void deliver(const std::string& event, const nlohmann::ordered_json& payload) override;

    std::string read_clipboard_text() override;
    WindowFacts window_facts() override;
    void toggle_maximize() override;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace ostrel

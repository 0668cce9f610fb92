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

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/app.hpp"
#include "shell/embedded_assets.hpp"
#include "shell/event_sink.hpp"
#include "shell/invocation.hpp"
#include "shell/window_backend.hpp"

namespace ostrel {

struct MainWindowConfig {
    std::string label = "main";
    std::string title;
    std::string start_url; // "ostrel-app://app/index.html"
    int width = 1400;
    int height = 900;
    int min_width = 800;
    int min_height = 600;
};

struct GtkWindowHooks {
    std::function<void(Invocation)> invoke;                    // every IPC call of the page
    std::function<bool(const std::string& url)> allow_navigation;
    std::function<void(const std::string& url)> refuse_new_window;
    // A drag of files over the window: "enter", "over", "leave" or "drop", the local paths, the pointer.
    std::function<void(const std::string& kind, const std::vector<std::string>& paths, int x, int y)> on_drag;
    std::function<void()> on_close_requested;                  // the user closed the main window
};

class MainWindow final : public WindowBackend, public EventSink {
public:
    MainWindow(App& app, const EmbeddedAssets& assets, MainWindowConfig config, std::string content_security_policy,
              GtkWindowHooks hooks);
    ~MainWindow() override;

    Result<void> create_main_window() override;
    void focus_main_window() override;
    void set_theme(WindowTheme theme) override;
    void deliver(const std::string& event, const nlohmann::ordered_json& payload) override;

    // The clipboard's text, or "" when it holds none. Main thread only.
    std::string read_clipboard_text();

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace ostrel

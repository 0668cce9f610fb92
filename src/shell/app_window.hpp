#pragma once

// The window as the rest of the program sees it, without its toolkit. The window's code (GTK and
// WebKitGTK) lives in a module of its own, ostrel-window.so beside the program, which is opened
// only when a window is to open: `ostrel serve` and `ostrel invoke` never load the toolkit's
// libraries, whose loading alone took most of a launch.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/main_loop.hpp"
#include "shell/body_limit.hpp"
#include "shell/embedded_assets.hpp"
#include "shell/event_sink.hpp"
#include "shell/invocation.hpp"
#include "shell/window_backend.hpp"
#include "util/result.hpp"

namespace ostrel {

class App;

struct MainWindowConfig {
    std::string label = "main";
    std::string title;
    std::string start_url; // "ostrel-app://app/index.html"
    int width = 1400;
    int height = 900;
    int min_width = 800;
    int min_height = 600;
    // The commands' own body limits (none given: the general one for every call).
    BodyLimits body_limits;
};

struct WindowHooks {
    std::function<void(Invocation)> invoke;                    // every IPC call of the page
    std::function<bool(const std::string& url)> allow_navigation;
    std::function<void(const std::string& url)> refuse_new_window;
    // A drag of files over the window: "enter", "over", "leave" or "drop", the local paths, the pointer.
    std::function<void(const std::string& kind, const std::vector<std::string>& paths, int x, int y)> on_drag;
    std::function<void()> on_close_requested;                  // the user closed the main window
};

// What the page may ask about its window (sizes and positions in physical pixels).
struct PixelSize {
    int width = 0;
    int height = 0;
};

struct PixelPosition {
    int x = 0;
    int y = 0;
};

struct WindowFacts {
    std::string title;
    PixelSize inner_size, outer_size;
    PixelPosition inner_position, outer_position;
    double scale_factor = 1.0;
    bool maximized = false;
    bool minimized = false;
    bool fullscreen = false;
    bool focused = true;
    bool visible = true;
    bool decorated = true;
    bool resizable = true;
};

class AppWindow : public WindowBackend, public EventSink {
public:
    // The clipboard's text, or "" when it holds none. Main thread only.
    virtual std::string read_clipboard_text() = 0;
    // The main window as it is now. Main thread only.
    virtual WindowFacts window_facts() = 0;
    // Maximizes the window, or restores a maximized one. Main thread only.
    virtual void toggle_maximize() = 0;
};

// What the window's module offers. Used on the main thread.
class WindowToolkit {
public:
    virtual ~WindowToolkit() = default;
    // True when a display is there to open a window on (the toolkit opens it).
    virtual bool display_available() = 0;
    // The toolkit's own loop, run on the main thread.
    virtual std::unique_ptr<MainLoop> make_main_loop() = 0;
    virtual std::unique_ptr<AppWindow> make_main_window(App& app, const EmbeddedAssets& assets, MainWindowConfig config,
                                                        std::string content_security_policy, WindowHooks hooks) = 0;
    // Registers the toolkit's file dialogs as the dialog service (unless an answer script is set).
    virtual void install_file_dialogs(App& app) = 0;
};

// The name of the module's one entry point: `WindowToolkit* ostrel_window_toolkit()`.
inline constexpr const char* kWindowToolkitEntry = "ostrel_window_toolkit";

// Opens the window's module beside the program (once; it stays loaded) and returns its toolkit.
// Fails with the loader's reason when the module is missing or does not fit this program.
Result<WindowToolkit*> load_window_toolkit();

} // namespace ostrel

#pragma once

// The shell's own operations that the page calls by names beginning with "plugin:" ("plugin:shell|open",
// "plugin:window|destroy", ...). Each call is first looked up in the access table (plugin_access.hpp):
// an operation the table does not grant to the calling window is refused and runs nothing. A granted
// operation is then found by its name in the table of operations (plugin_operations.cpp), like a
// command in the command table; one that this shell has nothing behind (menus, trays, images) is
// refused with its own text.

#include <functional>
#include <string>

#include "shell/app.hpp"
#include "shell/app_window.hpp"
#include "shell/invocation.hpp"

namespace ostrel {

// What the application operations answer.
struct AppIdentity {
    std::string name;
    std::string version;
    std::string identifier;
};

// What the operations need of the rest of the program.
struct PluginHooks {
    AppIdentity identity;
    std::function<void()> exit;          // the page allowed the window to close
    std::function<void()> close_window;  // as if the user closed the window (the page is asked first)
    std::function<std::string()> read_clipboard_text; // empty function when there is no window
    std::function<WindowFacts()> window_facts;        // the window as it is now (the bridge: as configured)
    std::function<void()> toggle_maximize;            // empty function when there is no window
    std::function<void(int exit_code)> exit_process;  // ends the program with the code
    std::function<void()> restart;                    // ends the program and starts it again
};

// True when `name` is one of the shell's operations ("plugin:" prefix).
bool is_plugin_operation(const std::string& name);

// Carries out `invocation` on the main thread and answers it.
void run_plugin_operation(App& app, const PluginHooks& hooks, Invocation invocation);

// True when `url` may be opened in the user's browser: https with at least one character after it.
bool may_open_in_browser(const std::string& url);

// The refusal of a granted operation that this platform does not have.
std::string plugin_unavailable(const std::string& operation);

} // namespace ostrel

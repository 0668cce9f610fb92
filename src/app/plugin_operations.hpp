#pragma once

// The shell's own operations that the page calls by names beginning with "plugin:" ("plugin:shell|open",
// "plugin:window|destroy", ...). Only the operations the page is granted are carried out; every other
// name is refused and runs nothing.

#include <functional>
#include <string>

#include "shell/app.hpp"
#include "shell/invocation.hpp"

namespace ostrel {

// What the operations need of the rest of the program.
struct PluginHooks {
    std::function<void()> exit;          // the page allowed the window to close
    std::function<void()> close_window;  // as if the user closed the window (the page is asked first)
    std::function<std::string()> read_clipboard_text; // empty function when there is no window
};

// True when `name` is one of the shell's operations ("plugin:" prefix).
bool is_plugin_operation(const std::string& name);

// Carries out `invocation` on the main thread and answers it.
void run_plugin_operation(App& app, const PluginHooks& hooks, Invocation invocation);

// True when `url` may be opened in the user's browser: https with at least one character after it.
bool may_open_in_browser(const std::string& url);

} // namespace ostrel

#pragma once

// What the rest of the program asks of the window, whichever toolkit draws it. Without a window (the
// browser bridge, `ostrel invoke`) the application has no backend and these requests are no-ops.

#include <string>

#include "util/result.hpp"

namespace ostrel {

enum class WindowTheme { Light, Dark, FollowSystem };

class WindowBackend {
public:
    virtual ~WindowBackend() = default;
    // Creates the main window on the page; called once, on the main thread, at the end of start-up.
    virtual Result<void> create_main_window() = 0;
    // Brings the main window to the front, un-minimized.
    virtual void focus_main_window() = 0;
    // The theme of every window, present and future.
    virtual void set_theme(WindowTheme theme) = 0;
};

} // namespace ostrel

#pragma once

// The window theme rule: an effective editor theme of "dark" sets the windows dark, "light"
// light, anything else lets them follow the operating system.

#include "settings/editor_settings.hpp"
#include "shell/app.hpp"
#include "shell/window_backend.hpp"

namespace ostrel {

WindowTheme window_theme_for(const EditorSettings& settings);

// Applies `theme` to every window of `app`; nothing without a window. Safe from any thread: the
// window is only touched on the main thread (posted there from other threads).
void apply_window_theme(App& app, WindowTheme theme);

} // namespace ostrel

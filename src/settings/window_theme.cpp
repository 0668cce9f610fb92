/*
 * Maps the effective editor theme to a window theme and applies it to the app's window, directly
 * or through a task posted to the main loop.
 */
#include "settings/window_theme.hpp"

namespace ostrel {

WindowTheme window_theme_for(const EditorSettings& settings)
{
    const auto theme = effective_theme(settings);
    if (theme == "dark")
        return WindowTheme::Dark;
    if (theme == "light")
        return WindowTheme::Light;
    return WindowTheme::FollowSystem;
}

void apply_window_theme(App& app, WindowTheme theme)
{
    if (app.main_loop().is_main_thread()) {
        if (auto* window = app.window())
            window->set_theme(theme);
        return;
    }
    // `app` is captured by reference and must outlive the task; the window is looked up when it
    // runs.
    app.main_loop().post([&app, theme] {
        if (auto* window = app.window())
            window->set_theme(theme);
    });
}

} // namespace ostrel

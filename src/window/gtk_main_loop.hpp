#pragma once

#include "runtime/main_loop.hpp"

namespace ostrel {

// The main loop of a program with a window: GTK's own loop on the main thread.
class GtkMainLoop final : public MainLoop {
public:
    GtkMainLoop();
    void post(std::function<void()> task) override;
    void run() override;
    void quit() override;
    bool is_main_thread() const override;

private:
    std::thread::id m_thread;
};

// True when a display is there to open a window on (DISPLAY or WAYLAND_DISPLAY set and GTK opens it).
bool display_available();

} // namespace ostrel

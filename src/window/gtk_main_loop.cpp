#include "window/gtk_main_loop.hpp"

#include <cstdlib>

#include <gtk/gtk.h>

namespace ostrel {

namespace {

gboolean run_posted(gpointer data)
{
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

} // namespace

GtkMainLoop::GtkMainLoop() : m_thread(std::this_thread::get_id()) {}

void GtkMainLoop::post(std::function<void()> task)
{
    g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(task)), free_posted);
}

void GtkMainLoop::run()
{
    m_thread = std::this_thread::get_id();
    gtk_main();
}

void GtkMainLoop::quit()
{
    post([] {
        if (gtk_main_level() > 0)
            gtk_main_quit();
    });
}

bool GtkMainLoop::is_main_thread() const { return std::this_thread::get_id() == m_thread; }

bool display_available()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland))
        return false;
    return gtk_init_check(nullptr, nullptr);
}

} // namespace ostrel

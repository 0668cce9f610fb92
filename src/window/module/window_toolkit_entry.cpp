// The window module's one entry point: the program opens ostrel-window.so when it is to open a
// window and asks it for the toolkit below.

#include "shell/app_window.hpp"
#include "window/gtk_file_dialogs.hpp"
#include "window/gtk_main_loop.hpp"
#include "window/gtk_window.hpp"

namespace ostrel {
namespace {

class GtkToolkit final : public WindowToolkit {
public:
    bool display_available() override { return ostrel::display_available(); }

    std::unique_ptr<MainLoop> make_main_loop() override { return std::make_unique<GtkMainLoop>(); }

    std::unique_ptr<AppWindow> make_main_window(App& app, const EmbeddedAssets& assets, MainWindowConfig config,
                                                std::string content_security_policy, WindowHooks hooks) override
    {
        return std::make_unique<MainWindow>(app, assets, std::move(config), std::move(content_security_policy),
                                            std::move(hooks));
    }

    void install_file_dialogs(App& app) override { install_gtk_file_dialogs(app); }
};

} // namespace
} // namespace ostrel

extern "C" __attribute__((visibility("default"))) ostrel::WindowToolkit* ostrel_window_toolkit()
{
    static ostrel::GtkToolkit toolkit;
    return &toolkit;
}

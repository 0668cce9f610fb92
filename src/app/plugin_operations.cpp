#include "app/plugin_operations.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "util/log.hpp"

extern char** environ;

namespace ostrel {

namespace {

// Opens `url` with the desktop's handler, given as one argument (no shell is involved, so nothing in
// the address can become a command).
Result<void> open_with_desktop(const std::string& url)
{
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return fail("No program to open links with was found (xdg-open).");
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return ok();
}

std::string string_member(const Invocation& invocation, const char* key)
{
    const auto* object = std::get_if<nlohmann::ordered_json>(&invocation.payload);
    if (!object || !object->is_object())
        return {};
    auto found = object->find(key);
    return found != object->end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace

bool is_plugin_operation(const std::string& name) { return name.starts_with("plugin:"); }

bool may_open_in_browser(const std::string& url) { return url.starts_with("https://") && url.size() > 8; }

void run_plugin_operation(App& app, const PluginHooks& hooks, Invocation invocation)
{
    (void)app;
    const std::string& name = invocation.name;
    auto& responder = *invocation.responder;
    if (name == "plugin:window|destroy") {
        if (hooks.exit)
            hooks.exit();
        responder.resolve(nullptr);
    } else if (name == "plugin:window|close") {
        if (hooks.close_window)
            hooks.close_window();
        responder.resolve(nullptr);
    } else if (name == "plugin:shell|open") {
        auto url = string_member(invocation, "path");
        if (!may_open_in_browser(url)) {
            log::get("ostrel_lib::shell")->warn("refused to open a link outside https");
            responder.reject("Only https links can be opened in the browser.");
            return;
        }
        auto opened = open_with_desktop(url);
        if (opened)
            responder.resolve(nullptr);
        else
            responder.reject(opened.error().message());
    } else if (name == "plugin:clipboard-manager|read_text" && hooks.read_clipboard_text) {
        responder.resolve(hooks.read_clipboard_text());
    } else {
        responder.reject(str_cat("The operation ", name, " is not available on this platform."));
    }
}

} // namespace ostrel

#include "app/plugin_operations.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <optional>
#include <thread>

#include "app/plugin_access.hpp"
#include "updater/updater.hpp"
#include "util/log.hpp"

extern char** environ;

namespace ostrel {

namespace {

using Json = nlohmann::ordered_json;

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

const Json* payload_object(const Invocation& invocation)
{
    const auto* object = std::get_if<Json>(&invocation.payload);
    return object && object->is_object() ? object : nullptr;
}

std::string string_member(const Invocation& invocation, const char* key)
{
    const auto* object = payload_object(invocation);
    if (!object)
        return {};
    auto found = object->find(key);
    return found != object->end() && found->is_string() ? found->get<std::string>() : std::string();
}

int exit_code_member(const Invocation& invocation)
{
    const auto* object = payload_object(invocation);
    if (!object)
        return 0;
    auto found = object->find("code");
    return found != object->end() && found->is_number_integer() ? found->get<int>() : 0;
}

Json size_json(const PixelSize& size) { return Json{{"width", size.width}, {"height", size.height}}; }
Json position_json(const PixelPosition& position) { return Json{{"x", position.x}, {"y", position.y}}; }

// The answer of a window query, or none when the operation is not a query this shell answers.
std::optional<Json> window_query(const std::string& operation, const WindowFacts& facts)
{
    if (operation == "title")
        return Json(facts.title);
    if (operation == "inner_size")
        return size_json(facts.inner_size);
    if (operation == "outer_size")
        return size_json(facts.outer_size);
    if (operation == "inner_position")
        return position_json(facts.inner_position);
    if (operation == "outer_position")
        return position_json(facts.outer_position);
    if (operation == "scale_factor")
        return Json(facts.scale_factor);
    if (operation == "is_maximized")
        return Json(facts.maximized);
    if (operation == "is_minimized")
        return Json(facts.minimized);
    if (operation == "is_fullscreen")
        return Json(facts.fullscreen);
    if (operation == "is_focused")
        return Json(facts.focused);
    if (operation == "is_visible")
        return Json(facts.visible);
    if (operation == "is_decorated")
        return Json(facts.decorated);
    if (operation == "is_resizable")
        return Json(facts.resizable);
    if (operation == "is_maximizable" || operation == "is_minimizable" || operation == "is_closable" ||
        operation == "is_enabled")
        return Json(true);
    if (operation == "is_always_on_top")
        return Json(false);
    if (operation == "theme")
        return Json(nullptr); // the page follows the colour scheme the webview reports
    if (operation == "get_all_windows")
        return Json::array({"main"});
    return std::nullopt;
}

std::optional<Json> app_query(const std::string& operation, const AppIdentity& identity)
{
    if (operation == "version" || operation == "shell_version")
        return Json(identity.version);
    if (operation == "name")
        return Json(identity.name);
    if (operation == "identifier")
        return Json(identity.identifier);
    if (operation == "supports_multiple_windows")
        return Json(false);
    return std::nullopt;
}

} // namespace

bool is_plugin_operation(const std::string& name) { return name.starts_with("plugin:"); }

bool may_open_in_browser(const std::string& url) { return url.starts_with("https://") && url.size() > 8; }

std::string plugin_unavailable(const std::string& operation)
{
    return str_cat("The operation ", operation, " is not available on this platform.");
}

void run_plugin_operation(App& app, const PluginHooks& hooks, Invocation invocation)
{
    const std::string& name = invocation.name;
    auto& responder = *invocation.responder;
    if (auto allowed = check_plugin_access(plugin_access_table(), name, invocation.caller); !allowed) {
        log::get("ostrel_lib::shell")->warn("refused the shell operation {} from window {}", name, invocation.caller.window_label);
        responder.reject(allowed.error().message());
        return;
    }
    auto bar = name.find('|');
    const std::string group = name.substr(0, bar);
    const std::string operation = name.substr(bar + 1);

    if (name == "plugin:window|destroy") {
        if (hooks.exit)
            hooks.exit();
        responder.resolve(nullptr);
    } else if (name == "plugin:window|close") {
        if (hooks.close_window)
            hooks.close_window();
        responder.resolve(nullptr);
    } else if (name == "plugin:window|internal_toggle_maximize") {
        if (hooks.toggle_maximize)
            hooks.toggle_maximize();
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
    } else if (updater::is_updater_operation(name)) {
        updater::run_updater_operation(app, std::move(invocation));
    } else if (name == "plugin:clipboard-manager|read_text" && hooks.read_clipboard_text) {
        responder.resolve(hooks.read_clipboard_text());
    } else if (name == "plugin:process|restart" && hooks.restart) {
        responder.resolve(nullptr);
        hooks.restart();
    } else if (name == "plugin:process|exit" && hooks.exit_process) {
        responder.resolve(nullptr);
        hooks.exit_process(exit_code_member(invocation));
    } else if (auto answer = group == "plugin:app" ? app_query(operation, hooks.identity) : std::nullopt) {
        responder.resolve(*answer);
    } else if (auto query = group == "plugin:window" && hooks.window_facts ? window_query(operation, hooks.window_facts())
                                                                             : std::nullopt) {
        responder.resolve(*query);
    } else {
        responder.reject(plugin_unavailable(name));
    }
}

} // namespace ostrel

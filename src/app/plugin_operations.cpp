/*
 * Answers the page's "plugin:" calls. run_plugin_operation puts the caller through the access
 * check, finds the row with the call's name and runs its body. Many rows are closures made by
 * small factories that keep only a member pointer, a function pointer or an enum value. Hooks and
 * services are read afresh at each call, so a hook set or cleared after the table was built still
 * counts. A body answers through the invocation's responder, itself or by handing the responder to
 * the updater.
 */
#include "app/plugin_operations.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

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
    // Success here means only that the child was started. Its exit status is dropped below, so a
    // handler that starts and then fails still counts as opened.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return fail("No program to open links with was found (xdg-open).");
    // The child has to be waited for, or it would stay a zombie until this program ends. A
    // detached thread does that, so the caller is not held up while the handler runs; `pid` is
    // copied because this function returns first.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return ok();
}

// Null both when the payload holds something other than JSON and when the JSON is not an object,
// so the member readers below need one check. The pointer leads into `invocation` and is good only
// as long as its payload is.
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

// Accepts only a JSON integer: {"rid": 7} gives 7, while {"rid": 7.0}, {"rid": "7"} and a missing
// key give nullopt. The updater's bodies thus get "not given" and "wrong type" as the same case.
std::optional<std::int64_t> integer_member(const Invocation& invocation, const char* key)
{
    const auto* object = payload_object(invocation);
    if (!object)
        return std::nullopt;
    auto found = object->find(key);
    if (found == object->end() || !found->is_number_integer())
        return std::nullopt;
    return found->get<std::int64_t>();
}

// Falls back to 0, the code of a normal end, when "code" is missing or not an integer: {"code": 3}
// gives 3, {"code": "3"} gives 0.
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

// Returns void so that a body, void itself, can answer and leave in one statement: `return
// refuse_unavailable(invocation);`.
void refuse_unavailable(Invocation& invocation) { invocation.responder->reject(plugin_unavailable(invocation.name)); }

// One operation of the shell: its full name and its body, which answers the call once.
using PluginBody = std::function<void(App& app, const PluginHooks& hooks, Invocation& invocation)>;

// `name` is a view, so it must refer to text that outlives the table; the string literals of the
// rows do.
struct PluginRow {
    std::string_view name;
    PluginBody run;
};

// A hook the page may trigger; resolved with null once the hook ran (a hook the program does not
// have is skipped).
PluginBody run_hook(std::function<void()> PluginHooks::* hook)
{
    // The closure keeps which member to call, not the function in it. A server run clears `exit`
    // after the hooks are made, and "plugin:window|destroy" then does nothing but still resolves.
    return [hook](App&, const PluginHooks& hooks, Invocation& invocation) {
        if (hooks.*hook)
            (hooks.*hook)();
        invocation.responder->resolve(nullptr);
    };
}

// A question about the window as it is now; unavailable without a window to ask.
PluginBody window_fact(Json (*fact)(const WindowFacts&))
{
    // `fact` is a plain function pointer, so the lambdas in the table cannot capture anything. The
    // hook is required even by rows that ignore the facts: without it "is_closable" is refused
    // too, not answered with true.
    return [fact](App&, const PluginHooks& hooks, Invocation& invocation) {
        if (!hooks.window_facts)
            return refuse_unavailable(invocation);
        invocation.responder->resolve(fact(hooks.window_facts()));
    };
}

// Has no unavailable case, because the identity is a plain member of the hooks. Where nobody
// filled it in, the strings are answered empty.
PluginBody app_fact(Json (*fact)(const AppIdentity&))
{
    return [fact](App&, const PluginHooks& hooks, Invocation& invocation) {
        invocation.responder->resolve(fact(hooks.identity));
    };
}

// An updater operation: unavailable without an Updater among the services (start-up registers one
// for a direct install only), else the updater's body with the page's arguments decoded.
PluginBody with_updater(void (*body)(App&, std::shared_ptr<updater::Updater>, Invocation&))
{
    // The lookup waits until the call because the table is shared and built once, while the
    // updater belongs to one App. The body receives its own shared pointer, which it can pass on
    // to work that outlasts the call.
    return [body](App& app, const PluginHooks&, Invocation& invocation) {
        auto found = app.services().try_get<updater::Updater>();
        if (!found)
            return refuse_unavailable(invocation);
        body(app, std::move(found), invocation);
    };
}

// Serves the three operations that differ only in `work`. It repeats the lookup of with_updater
// because that takes a function pointer, which could not carry `work`. A missing "rid" is passed
// on as nullopt, not refused here.
PluginBody offer_work(updater::OfferWork work)
{
    return [work](App& app, const PluginHooks&, Invocation& invocation) {
        auto found = app.services().try_get<updater::Updater>();
        if (!found)
            return refuse_unavailable(invocation);
        updater::answer_offer_work(app, std::move(found), invocation.responder, work,
                                   updater::OfferArguments{integer_member(invocation, "rid")});
    };
}

void open_in_browser(App&, const PluginHooks&, Invocation& invocation)
{
    auto url = string_member(invocation, "path");
    // Must come before the spawn: the desktop's handler also takes other kinds of address, such as
    // file: ones, and would act on them.
    if (!may_open_in_browser(url)) {
        log::get("ostrel_lib::shell")->warn("refused to open a link outside https");
        invocation.responder->reject("Only https links can be opened in the browser.");
        return;
    }
    auto opened = open_with_desktop(url);
    if (opened)
        invocation.responder->resolve(nullptr);
    else
        invocation.responder->reject(opened.error().message());
}

void read_clipboard_text(App&, const PluginHooks& hooks, Invocation& invocation)
{
    // The hook is set when a window is opened, so a page served to a browser gets the refusal.
    if (!hooks.read_clipboard_text)
        return refuse_unavailable(invocation);
    invocation.responder->resolve(hooks.read_clipboard_text());
}

void restart_process(App&, const PluginHooks& hooks, Invocation& invocation)
{
    if (!hooks.restart)
        return refuse_unavailable(invocation);
    // The answer goes out before the hook, which begins the shutdown; the other way round, the
    // page's call could be left without one.
    invocation.responder->resolve(nullptr);
    hooks.restart();
}

void exit_process(App&, const PluginHooks& hooks, Invocation& invocation)
{
    if (!hooks.exit_process)
        return refuse_unavailable(invocation);
    invocation.responder->resolve(nullptr);
    // Runs after the answer for the same reason as in restart_process. The code can still be read
    // here, since the caller owns the invocation until this body returns.
    hooks.exit_process(exit_code_member(invocation));
}

// Every operation the shell answers, by its full name. A name the access table grants and this
// table lacks (menus, trays, images) is refused as unavailable.
const std::vector<PluginRow>& plugin_operation_table()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid. The rows must therefore hold nothing that belongs to one App or one call.
    static const std::vector<PluginRow> table = {
    // The window
    {"plugin:window|destroy", run_hook(&PluginHooks::exit)},
    {"plugin:window|close", run_hook(&PluginHooks::close_window)},
    {"plugin:window|internal_toggle_maximize", run_hook(&PluginHooks::toggle_maximize)},
    {"plugin:window|title", window_fact([](const WindowFacts& facts) { return Json(facts.title); })},
    {"plugin:window|inner_size", window_fact([](const WindowFacts& facts) { return size_json(facts.inner_size); })},
    {"plugin:window|outer_size", window_fact([](const WindowFacts& facts) { return size_json(facts.outer_size); })},
    {"plugin:window|inner_position",
     window_fact([](const WindowFacts& facts) { return position_json(facts.inner_position); })},
    {"plugin:window|outer_position",
     window_fact([](const WindowFacts& facts) { return position_json(facts.outer_position); })},
    {"plugin:window|scale_factor", window_fact([](const WindowFacts& facts) { return Json(facts.scale_factor); })},
    {"plugin:window|is_maximized", window_fact([](const WindowFacts& facts) { return Json(facts.maximized); })},
    {"plugin:window|is_minimized", window_fact([](const WindowFacts& facts) { return Json(facts.minimized); })},
    {"plugin:window|is_fullscreen", window_fact([](const WindowFacts& facts) { return Json(facts.fullscreen); })},
    {"plugin:window|is_focused", window_fact([](const WindowFacts& facts) { return Json(facts.focused); })},
    {"plugin:window|is_visible", window_fact([](const WindowFacts& facts) { return Json(facts.visible); })},
    {"plugin:window|is_decorated", window_fact([](const WindowFacts& facts) { return Json(facts.decorated); })},
    {"plugin:window|is_resizable", window_fact([](const WindowFacts& facts) { return Json(facts.resizable); })},
    {"plugin:window|is_maximizable", window_fact([](const WindowFacts&) { return Json(true); })},
    {"plugin:window|is_minimizable", window_fact([](const WindowFacts&) { return Json(true); })},
    {"plugin:window|is_closable", window_fact([](const WindowFacts&) { return Json(true); })},
    {"plugin:window|is_enabled", window_fact([](const WindowFacts&) { return Json(true); })},
    {"plugin:window|is_always_on_top", window_fact([](const WindowFacts&) { return Json(false); })},
    // The page follows the colour scheme the webview reports.
    {"plugin:window|theme", window_fact([](const WindowFacts&) { return Json(nullptr); })},
    {"plugin:window|get_all_windows", window_fact([](const WindowFacts&) { return Json::array({"main"}); })},

    // The application
    {"plugin:app|version", app_fact([](const AppIdentity& identity) { return Json(identity.version); })},
    {"plugin:app|shell_version", app_fact([](const AppIdentity& identity) { return Json(identity.version); })},
    {"plugin:app|name", app_fact([](const AppIdentity& identity) { return Json(identity.name); })},
    {"plugin:app|identifier", app_fact([](const AppIdentity& identity) { return Json(identity.identifier); })},
    {"plugin:app|supports_multiple_windows", app_fact([](const AppIdentity&) { return Json(false); })},

    // Links, the clipboard and the process
    {"plugin:shell|open", open_in_browser},
    {"plugin:clipboard-manager|read_text", read_clipboard_text},
    {"plugin:process|restart", restart_process},
    {"plugin:process|exit", exit_process},

    // The updater
    {"plugin:updater|can_update",
     with_updater([](App&, std::shared_ptr<updater::Updater> found, Invocation& invocation) {
         // Takes plain references, with `found` keeping the updater alive until the call returns.
         // The check below hands over the shared pointer and the responder instead.
         updater::answer_can_update(*found, *invocation.responder);
     })},
    {"plugin:updater|check",
     with_updater([](App& app, std::shared_ptr<updater::Updater> found, Invocation& invocation) {
         updater::answer_check(app, std::move(found), invocation.responder,
                               updater::CheckArguments{integer_member(invocation, "timeout")});
     })},
    {"plugin:updater|download", offer_work(updater::OfferWork::Download)},
    {"plugin:updater|install", offer_work(updater::OfferWork::Install)},
    {"plugin:updater|download_and_install", offer_work(updater::OfferWork::DownloadAndInstall)},
    };
    return table;
}

} // namespace

// Tests the prefix alone: a name such as "plugin:unknown" also passes and is refused later, in
// run_plugin_operation.
bool is_plugin_operation(const std::string& name) { return name.starts_with("plugin:"); }

bool may_open_in_browser(const std::string& url) { return url.starts_with("https://") && url.size() > 8; }

std::string plugin_unavailable(const std::string& operation)
{
    return str_cat("The operation ", operation, " is not available on this platform.");
}

void run_plugin_operation(App& app, const PluginHooks& hooks, Invocation invocation)
{
    // A reference into `invocation`, so the invocation must not be moved from while `name` is in
    // use.
    const std::string& name = invocation.name;
    // Comes before the search, so a name that is neither granted nor in the table gets the access
    // table's refusal, not the "not available" text.
    if (auto allowed = check_plugin_access(plugin_access_table(), name, invocation.caller); !allowed) {
        log::get("ostrel_lib::shell")->warn("refused the shell operation {} from window {}", name, invocation.caller.window_label);
        invocation.responder->reject(allowed.error().message());
        return;
    }
    const auto& table = plugin_operation_table();
    const auto row = std::find_if(table.begin(), table.end(), [&name](const PluginRow& each) { return each.name == name; });
    if (row == table.end())
        return refuse_unavailable(invocation);
    row->run(app, hooks, invocation);
}

} // namespace ostrel

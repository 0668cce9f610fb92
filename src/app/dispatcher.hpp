#pragma once

// The dispatcher: finds a command by its exact name, runs its handler on the main thread (synchronous
// commands) or as a task on the runtime's worker pool (asynchronous ones), and answers the page once.
// It holds no state but the bound handlers, which are fixed before the first call.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/command_call.hpp"
#include "app/command_table.hpp"
#include "shell/invocation.hpp"

namespace ostrel {

using CommandHandler = std::function<Result<nlohmann::ordered_json>(CommandCall&)>;
// A handler that writes its result as JSON text itself: for answers too large to hold as a tree
// and again as its text.
using JsonTextHandler = std::function<Result<JsonText>(CommandCall&)>;

// What is bound to one command: exactly one of the two.
struct BoundHandler {
    CommandHandler value;
    JsonTextHandler text;
};

// The handlers each feature binds to its rows of the command table.
class CommandHandlers {
public:
    // Binds `handler` to the command `name`. Binding a name that is not in the table, or binding it
    // twice, is a programming error and ends the program.
    void bind(std::string_view name, CommandHandler handler);
    void bind_json_text(std::string_view name, JsonTextHandler handler);
    const BoundHandler* find(std::string_view name) const;
    std::vector<std::string_view> bound_names() const;

private:
    void bind_handler(std::string_view name, BoundHandler handler);

    std::map<std::string_view, BoundHandler> m_handlers;
};

// "Command <name> not found", the name as sent.
std::string command_not_found(std::string_view name);

class Dispatcher {
public:
    Dispatcher(App& app, CommandHandlers handlers) : m_app(app), m_handlers(std::move(handlers)) {}

    // True when `invocation` names a bound command; it is then answered now (synchronous) or later
    // (asynchronous). False otherwise, and the invocation is left untouched for the shell to refuse.
    // Call it on the main thread.
    bool dispatch_command(Invocation& invocation);

    // dispatch_command, with the refusal "Command <name> not found" for an unknown name.
    void handle(Invocation invocation);

    // Handles `invocation` from any thread: an asynchronous command is started on the worker pool at
    // once, everything else is posted to the main thread and handled there.
    void deliver(Invocation invocation);

    const CommandHandlers& handlers() const { return m_handlers; }

    // Calls whose name begins with "plugin:" are the shell's own operations and go to `handler`.
    void set_plugin_handler(std::function<void(Invocation)> handler) { m_plugin_handler = std::move(handler); }

private:
    void spawn_on_pool(const CommandRow& row, const BoundHandler& handler, Invocation invocation);

    App& m_app;
    CommandHandlers m_handlers;
    std::function<void(Invocation)> m_plugin_handler;
};

} // namespace ostrel

#include "app/dispatcher.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <type_traits>

#include "util/log.hpp"
#include "util/text.hpp"

namespace ostrel {

void CommandHandlers::bind(std::string_view name, CommandHandler handler)
{
    bind_handler(name, BoundHandler{std::move(handler), {}});
}

void CommandHandlers::bind_json_text(std::string_view name, JsonTextHandler handler)
{
    bind_handler(name, BoundHandler{{}, std::move(handler)});
}

void CommandHandlers::bind_handler(std::string_view name, BoundHandler handler)
{
    const CommandRow* row = find_command_row(name);
    if (!row) {
        std::fprintf(stderr, "fatal: handler bound to unknown command %.*s\n", static_cast<int>(name.size()), name.data());
        std::abort();
    }
    if (!m_handlers.emplace(row->name, std::move(handler)).second) {
        std::fprintf(stderr, "fatal: command %.*s bound twice\n", static_cast<int>(name.size()), name.data());
        std::abort();
    }
}

const BoundHandler* CommandHandlers::find(std::string_view name) const
{
    auto found = m_handlers.find(name);
    return found == m_handlers.end() ? nullptr : &found->second;
}

std::vector<std::string_view> CommandHandlers::bound_names() const
{
    std::vector<std::string_view> names;
    for (const auto& [name, handler] : m_handlers)
        names.push_back(name);
    return names;
}

std::string command_not_found(std::string_view name) { return str_cat("Command ", name, " not found"); }

namespace {

constexpr std::size_t kMaxLoggedRefusalBytes = 200;

// A refusal as the log keeps it: its sentence up to the first quote or ": ", where refusals quote
// names, paths and values the page sent, so that a log line never carries an argument's value. A
// label of one word before the sentence ("index_file: no frontmatter.id ...") is no such ": ": the
// sentence that says why comes after it.
std::string refusal_for_log(std::string_view message)
{
    std::size_t cut = message.size();
    for (std::string_view mark : {std::string_view("\""), std::string_view(" '"), std::string_view("\u201c"),
                                  std::string_view("\u2018")})
        cut = std::min(cut, message.find(mark));
    std::size_t colon = message.find(": ");
    if (colon != std::string_view::npos && message.substr(0, colon).find(' ') == std::string_view::npos)
        colon = message.find(": ", colon + 2);
    cut = std::min(cut, colon);
    std::string kept = clip_text(message.substr(0, cut), kMaxLoggedRefusalBytes);
    return cut < message.size() ? str_cat(kept, " \u2026") : kept;
}

// Runs the handler and answers. A refusal leaves a warning line with the command's name; a handler
// that throws is a bug: the page gets a plain refusal and the program goes on.
template <class Answer>
void answer_with(const CommandRow& row, const Invocation& invocation, Result<Answer> result)
{
    if (result) {
        if constexpr (std::is_same_v<Answer, nlohmann::ordered_json>) {
            // Bytes (a file's, a PDF's) are handed to the transport as they are, to be sent as the
            // body itself: never copied, never written as numbers.
            if (result->is_binary()) {
                invocation.responder->resolve_bytes(std::move(static_cast<RawBytes&>(result->get_binary())));
                return;
            }
        }
        invocation.responder->resolve(std::move(*result));
        return;
    }
    log::get("ostrel_lib")->warn("command {} refused: {}", row.name, refusal_for_log(result.error().message()));
    // a refusal that quotes a value of megabytes quotes its beginning only
    invocation.responder->reject(clip_text(result.error().message(), kMaxMessageBytes));
}

void run_and_answer(App& app, const CommandRow& row, const BoundHandler& handler, Invocation& invocation)
{
    CommandCall call(app, row, invocation);
    try {
        if (handler.text)
            answer_with(row, invocation, handler.text(call));
        else
            answer_with(row, invocation, handler.value(call));
    } catch (const std::exception& error) {
        log::get("ostrel_lib")->error("command {} failed unexpectedly: {}", row.name, error.what());
        invocation.responder->reject(str_cat("Internal error in ", row.name, ": ", error.what()));
    }
}

} // namespace

bool Dispatcher::dispatch_command(Invocation& invocation)
{
    const CommandRow* row = find_command_row(invocation.name);
    const BoundHandler* handler = row ? m_handlers.find(row->name) : nullptr;
    if (!handler)
        return false;
    log::get("ostrel_lib")->debug("command {}", row->name);
    if (row->mode == CommandMode::Sync) {
        run_and_answer(m_app, *row, *handler, invocation);
        return true;
    }
    spawn_on_pool(*row, *handler, std::move(invocation));
    return true;
}

void Dispatcher::spawn_on_pool(const CommandRow& row, const BoundHandler& handler, Invocation invocation)
{
    auto owned = std::make_shared<Invocation>(std::move(invocation));
    m_app.runtime().spawn([this, &row, &handler, owned] { run_and_answer(m_app, row, handler, *owned); });
}

void Dispatcher::handle(Invocation invocation)
{
    if (m_plugin_handler && invocation.name.starts_with("plugin:")) {
        m_plugin_handler(std::move(invocation));
        return;
    }
    if (!dispatch_command(invocation))
        invocation.responder->reject(command_not_found(invocation.name));
}

void Dispatcher::deliver(Invocation invocation)
{
    // An asynchronous command goes straight to the worker pool: passing it through the main thread
    // would only add two thread hand-offs to every call, wake the window's thread, and make the call
    // wait behind whatever the main thread is doing. A caller whose thread only waits for the
    // answer has the command run on that thread, which spares the hand-off to the pool as well.
    if (!(m_plugin_handler && invocation.name.starts_with("plugin:"))) {
        const CommandRow* row = find_command_row(invocation.name);
        const BoundHandler* handler = row ? m_handlers.find(row->name) : nullptr;
        if (handler && row->mode == CommandMode::Async) {
            log::get("ostrel_lib")->debug("command {}", row->name);
            if (invocation.delivered_by_waiting_thread)
                run_and_answer(m_app, *row, *handler, invocation);
            else
                spawn_on_pool(*row, *handler, std::move(invocation));
            return;
        }
    }
    auto owned = std::make_shared<Invocation>(std::move(invocation));
    m_app.main_loop().post([this, owned] { handle(std::move(*owned)); });
}

} // namespace ostrel

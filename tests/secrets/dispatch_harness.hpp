#pragma once

// An in-process App with a dispatcher, for tests that reach commands the way the page does: a
// command name and a JSON object of arguments in, one answer or one refusal text out. The test
// registers the shared services its commands need, binds the command groups, then calls.
// (Used by the secrets, change log and indexing suites.)

#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/dispatcher.hpp"

namespace ostrel::testing {

struct Answer {
    bool ok = false;
    nlohmann::json value; // the result, or the refusal text as a JSON string

    std::string refusal() const { return value.is_string() ? value.get<std::string>() : value.dump(); }
};

// Every event the App emits, in order.
class RecordedEvents final : public EventSink {
public:
    void deliver(const std::string& event, const nlohmann::ordered_json& payload) override
    {
        std::lock_guard lock(m_mutex);
        m_events.emplace_back(event, payload);
    }
    std::vector<std::pair<std::string, nlohmann::json>> all() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    std::vector<nlohmann::json> payloads(const std::string& event) const
    {
        std::vector<nlohmann::json> found;
        for (const auto& [name, payload] : all())
            if (name == event)
                found.push_back(payload);
        return found;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<std::string, nlohmann::json>> m_events;
};

class DispatchHarness {
public:
    explicit DispatchHarness(AppPaths paths = {})
        : app(std::make_unique<QueueMainLoop>(), std::move(paths), {}, std::filesystem::current_path())
        , events(std::make_shared<RecordedEvents>())
    {
        app.add_event_sink(events);
    }

    // Binds `bind(handlers)`; call before the first command.
    template <class Bind>
    void bind(Bind&& bind_group)
    {
        bind_group(m_handlers);
    }

    // One call through the dispatcher from the test's thread (the main thread of this App),
    // waited for.
    Answer call(const std::string& name, nlohmann::json args = nlohmann::json::object())
    {
        if (!m_dispatcher)
            m_dispatcher = std::make_unique<Dispatcher>(app, std::move(m_handlers));
        auto promise = std::make_shared<std::promise<Answer>>();
        auto future = promise->get_future();
        Invocation invocation;
        invocation.name = name;
        invocation.payload = nlohmann::ordered_json(std::move(args));
        invocation.responder = std::make_shared<Responder>(
            [promise](bool ok, const nlohmann::ordered_json& value) { promise->set_value({ok, nlohmann::json(value)}); });
        m_dispatcher->handle(std::move(invocation));
        return future.get();
    }

    // The call's result, failing the test when it was refused.
    nlohmann::json answer(const std::string& name, nlohmann::json args = nlohmann::json::object())
    {
        auto result = call(name, std::move(args));
        EXPECT_TRUE(result.ok) << name << " was refused: " << result.refusal();
        return result.value;
    }

    // The refusal text, failing the test when the call succeeded.
    std::string refusal(const std::string& name, nlohmann::json args = nlohmann::json::object())
    {
        auto result = call(name, std::move(args));
        EXPECT_FALSE(result.ok) << name << " answered " << result.value.dump();
        return result.refusal();
    }

    App app;
    std::shared_ptr<RecordedEvents> events;

private:
    CommandHandlers m_handlers;
    std::unique_ptr<Dispatcher> m_dispatcher;
};

} // namespace ostrel::testing

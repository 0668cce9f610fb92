#pragma once

// The local engine's commands through the real dispatcher over the build's llama-server and the
// tiny model: a data folder with its database, the chat and embedding engines' handles as start-up
// registers them (with a clock and memory figures of the test's choice), the key-value settings
// commands the page stores the engine settings with, and the status events recorded.

#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/dispatcher.hpp"
#include "commands/kv_settings.hpp"
#include "commands/local_engine.hpp"
#include "database/database.hpp"
#include "database/setting_value.hpp"
#include "database/vector_extension.hpp"
#include "engine/chat_engine.hpp"
#include "engine/embedding_server.hpp"
#include "engine/engine_fixture.hpp"
#include "shell/event_sink.hpp"
#include "support/dispatch_call.hpp"
#include "support/log_capture.hpp"

namespace ostrel::testing {

class StatusEvents final : public EventSink {
public:
    void deliver(const std::string& event, const nlohmann::ordered_json& payload) override
    {
        if (event != engine::kEngineStatusEvent)
            return;
        std::lock_guard lock(m_mutex);
        m_events.push_back(payload.dump());
    }
    std::vector<std::string> take()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_events, {});
    }
    std::size_t count()
    {
        std::lock_guard lock(m_mutex);
        return m_events.size();
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_events;
};

// An event's text: {"role":"chat","health":...,"model":...}.
inline std::string status_event(const char* health, const char* model = nullptr)
{
    nlohmann::ordered_json event{{"role", "chat"}, {"health", health}};
    if (model)
        event["model"] = model;
    return event.dump();
}

class LocalEngineCommandsTest : public EngineTest {
protected:
    // Supervision that looks at a server every 20 ms; `slow_supervision` lets a dead server stay
    // recorded as it is (the death check comes only after an hour).
    void start(bool slow_supervision = false)
    {
        (void)register_vector_extension();
        auto& a = app();
        a.add_event_sink(events);
        auto opened = open_database(data_dir() / "ostrel.db");
        ASSERT_TRUE(opened) << opened.error().message();
        db = *opened;
        a.services().manage(db);
        engine::ChatEngineTimings timings{std::chrono::milliseconds(20),
                                          {std::chrono::milliseconds(10)},
                                          std::chrono::hours(1)};
        if (slow_supervision)
            timings.death_check = std::chrono::hours(1);
        chat = std::make_shared<engine::ChatEngineHandle>(a, timings, [] {
            return Result<platform::SystemMemory>(platform::SystemMemory{64ULL << 30, 32ULL << 30});
        });
        a.services().manage(chat);
        embed = std::make_shared<engine::EmbeddingEngineHandle>(a);
        a.services().manage(embed);
        CommandHandlers handlers;
        bind_local_engine_commands(handlers);
        bind_kv_settings_commands(handlers);
        dispatcher = std::make_unique<Dispatcher>(a, std::move(handlers));
    }
    ~LocalEngineCommandsTest() override
    {
        if (chat)
            chat->unload_chat_engine(); // a background load still starting gives up
        dispatcher.reset();
    }

    void install_chat(const std::string& id, std::uint32_t context_length = 8192)
    {
        install_tiny_model(models_dir(), TinyModelInstall{.id = id, .role = "chat", .context_length = context_length});
    }

    Answer call(const std::string& command, const nlohmann::json& args = nlohmann::json::object())
    {
        return dispatch_and_wait(*dispatcher, command, args);
    }
    nlohmann::json ok(const std::string& command, const nlohmann::json& args = nlohmann::json::object())
    {
        auto answer = call(command, args);
        EXPECT_TRUE(answer.ok) << command << ": " << answer.refusal();
        return answer.value;
    }
    std::string refused(const std::string& command, const nlohmann::json& args = nlohmann::json::object())
    {
        auto answer = call(command, args);
        EXPECT_FALSE(answer.ok) << command << " answered " << answer.value;
        return answer.refusal();
    }
    void set_setting(const std::string& key, const std::string& value)
    {
        ok("set_setting", {{"key", key}, {"value", value}});
    }
    std::optional<std::string> setting(const std::string& key)
    {
        auto value = get_setting_value(*db, key);
        EXPECT_TRUE(value);
        return value ? *value : std::nullopt;
    }

    // The pid of the last server started, from its log line.
    static std::optional<pid_t> last_server_pid(const LogCapture& log)
    {
        std::optional<pid_t> pid;
        std::smatch match;
        for (const auto& line : log.lines())
            if (std::regex_search(line, match, std::regex(R"(sidecar pid (\d+) assigned)")))
                pid = static_cast<pid_t>(std::stol(match[1].str()));
        return pid;
    }

    std::shared_ptr<StatusEvents> events = std::make_shared<StatusEvents>();
    std::shared_ptr<Database> db;
    std::shared_ptr<engine::ChatEngineHandle> chat;
    std::shared_ptr<engine::EmbeddingEngineHandle> embed;
    std::unique_ptr<Dispatcher> dispatcher;
};

} // namespace ostrel::testing

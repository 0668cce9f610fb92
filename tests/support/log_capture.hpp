/*
 * Registers a spdlog sink for the lifetime of an object and keeps each message it receives in a
 * list. Logging threads append while the test reads, so both sides take the same mutex.
 */
#pragma once

// Collects the program's log lines while it is alive, for tests that check what was logged.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/sinks/base_sink.h>

#include "util/log.hpp"

namespace ostrel::testing {

class LogCapture {
public:
    LogCapture() : m_sink(std::make_shared<Sink>()) { log::add_sink(m_sink); }
    ~LogCapture() { log::remove_sink(m_sink); }

    // Every line so far as "<target>: <message>".
    std::vector<std::string> lines() const
    {
        std::lock_guard lock(m_sink->lines_mutex);
        return m_sink->lines;
    }
    bool contains(const std::string& text) const
    {
        // lines() returns a copy, so the search runs without holding up logging threads.
        for (const auto& line : lines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    void clear()
    {
        std::lock_guard lock(m_sink->lines_mutex);
        m_sink->lines.clear();
    }

private:
    // base_sink locks its own mutex around sink_it_, but the readers above do not go through it;
    // lines_mutex is the one both sides share.
    struct Sink : spdlog::sinks::base_sink<std::mutex> {
        void sink_it_(const spdlog::details::log_msg& message) override
        {
            std::lock_guard lock(lines_mutex);
            // The message only views its text, so name and payload are copied into an owned
            // string.
            lines.push_back(std::string(message.logger_name.begin(), message.logger_name.end()) + ": " +
                            std::string(message.payload.begin(), message.payload.end()));
        }
        void flush_() override {}
        mutable std::mutex lines_mutex;
        std::vector<std::string> lines;
    };
    std::shared_ptr<Sink> m_sink;
};

} // namespace ostrel::testing

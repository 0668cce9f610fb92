#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace ostrel {

// Something that delivers events to the page: the window's webview, or the browser bridge's
// server-sent event streams. Called from any thread.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void deliver(const std::string& event, const nlohmann::ordered_json& payload) = 0;
};

} // namespace ostrel

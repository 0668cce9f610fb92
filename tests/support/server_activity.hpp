#pragma once

// What a running llama-server of a test is doing, read from its own endpoints with its key: a
// number of /metrics (the server runs with "--metrics") and whether a slot is writing an answer.
// Header only, for the test programs that link the engine.

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/sidecar_http.hpp"

namespace ostrel::testing {

inline engine::HttpRequest server_probe(const std::string& base_url, const std::string& api_key, std::string_view path)
{
    engine::HttpRequest request;
    request.url = base_url + std::string(path);
    request.headers.push_back({"Authorization", "Bearer " + api_key, true});
    request.timeout = std::chrono::seconds(10);
    return request;
}

// One number of /metrics ("llamacpp:<name>"), or -1 when it cannot be read.
inline double server_metric(const std::string& base_url, const std::string& api_key, std::string_view name)
{
    const auto reply = engine::send_http(server_probe(base_url, api_key, "/metrics"));
    if (!reply || reply->status != 200)
        return -1;
    const std::string key = "llamacpp:" + std::string(name) + " ";
    for (std::size_t at = 0; at < reply->body.size();) {
        const auto end = std::min(reply->body.find('\n', at), reply->body.size());
        const std::string_view line(reply->body.data() + at, end - at);
        if (line.starts_with(key))
            return std::stod(std::string(line.substr(key.size())));
        at = end + 1;
    }
    return -1;
}

// Whether a slot is generating and has decoded at least one token of its answer.
inline bool server_generating(const std::string& base_url, const std::string& api_key)
{
    const auto reply = engine::send_http(server_probe(base_url, api_key, "/slots"));
    if (!reply || reply->status != 200)
        return false;
    const auto slots = nlohmann::json::parse(reply->body, nullptr, false);
    if (!slots.is_array())
        return false;
    for (const auto& slot : slots) {
        if (!slot.is_object() || !slot.value("is_processing", false))
            continue;
        const auto next = slot.find("next_token");
        if (next == slot.end())
            continue;
        const auto& token = next->is_array() && !next->empty() ? (*next)[0] : *next;
        if (token.is_object() && token.value("n_decoded", 0) > 0)
            return true;
    }
    return false;
}

// Whether the server stops processing requests within `limit`. Asked every two seconds: a server
// that is writing an answer looks at its client's connection only after a second without another
// request, so frequent questions would keep it from seeing a closed one.
inline bool server_goes_idle(const std::string& base_url, const std::string& api_key,
                             std::chrono::seconds limit = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        if (server_metric(base_url, api_key, "requests_processing") == 0)
            return true;
    }
    return false;
}

} // namespace ostrel::testing

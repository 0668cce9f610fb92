#pragma once

// The HTTP requests the engines send to their model servers on 127.0.0.1, over libcurl. One
// function sends one request; everything the engines need of HTTP passes through it.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace ostrel::engine {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::string> headers; // "Name: value"
    std::string body;
    std::chrono::milliseconds timeout{0};          // whole request; 0 for none
    std::chrono::milliseconds connect_timeout{5000};
};

struct HttpReply {
    long status = 0;
    std::string body;
};

// Sends the request and reads the whole reply. Fails with libcurl's text when no reply came
// (connection refused, reset, time-out). Redirects are not followed and no proxy is used.
Result<HttpReply> send_http(const HttpRequest& request);

// "404 Not Found": the status and its standard reason phrase (the number alone for an unknown one).
std::string status_with_reason(long status);

} // namespace ostrel::engine

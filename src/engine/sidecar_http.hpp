#pragma once

// The HTTP requests the engines send to their model servers on 127.0.0.1. They go through the
// program's one HTTP client, in its setting for our own children (net/child_client.hpp): never
// through a proxy, one kept-alive connection per server.

#include <chrono>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "net/http_client.hpp"
#include "util/result.hpp"

namespace ostrel::engine {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<net::HttpHeader> headers;
    std::string body;
    std::chrono::milliseconds timeout{0};          // whole request; 0 for none
    std::chrono::milliseconds connect_timeout{5000};
};

struct HttpReply {
    long status = 0;
    std::string body;
};

// Sends the request and reads the whole reply. Fails with the client's sentence when no reply
// came (connection refused, reset, time-out, or `stop` triggered, which ends the transfer at
// once). Redirects are not followed and no proxy is used.
Result<HttpReply> send_http(const HttpRequest& request, std::stop_token stop = {});

// "404 Not Found": the status and its standard reason phrase (the number alone for an unknown one).
std::string status_with_reason(long status);

} // namespace ostrel::engine

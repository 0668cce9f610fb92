/*
 * Passes an engine's request to the program's HTTP client for child processes and reduces the
 * answer to status and body. The second function gives a status its readable text for messages.
 */
#include "engine/sidecar_http.hpp"

#include "net/child_client.hpp"
#include "util/str_cat.hpp"

namespace ostrel::engine {

Result<HttpReply> send_http(const HttpRequest& request, std::stop_token stop)
{
    auto client = OSTREL_TRY(net::child_process_client());
    net::HttpRequest sent;
    sent.method = request.method;
    sent.url = request.url;
    sent.headers = request.headers;
    sent.body = request.body;
    sent.total_timeout = request.timeout;
    sent.connect_timeout = request.connect_timeout;
    // An error status such as 503 is still a reply and comes back as a success, so callers must
    // look at `status` themselves. Only a transfer without a reply takes the failure path below.
    auto reply = client.send(sent, std::move(stop));
    if (!reply)
        return fail(reply.error().message);
    return HttpReply{reply->status, std::move(reply->body)};
}

std::string status_with_reason(long status)
{
    std::string_view reason;
    switch (status) {
    case 400: reason = "Bad Request"; break;
    case 401: reason = "Unauthorized"; break;
    case 403: reason = "Forbidden"; break;
    case 404: reason = "Not Found"; break;
    case 405: reason = "Method Not Allowed"; break;
    case 408: reason = "Request Timeout"; break;
    case 413: reason = "Payload Too Large"; break;
    case 429: reason = "Too Many Requests"; break;
    case 500: reason = "Internal Server Error"; break;
    case 501: reason = "Not Implemented"; break;
    case 502: reason = "Bad Gateway"; break;
    case 503: reason = "Service Unavailable"; break;
    case 504: reason = "Gateway Timeout"; break;
    default: break;
    }
    // An empty reason marks a status outside the table: 418 becomes "418", with no trailing space.
    if (reason.empty())
        return std::to_string(status);
    return str_cat(status, " ", reason);
}

} // namespace ostrel::engine

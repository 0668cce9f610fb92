#pragma once

// The one HTTP client of the program, over libcurl: one request, its whole reply. Every remote
// service (the cloud proxy, the local model server, later the model hub and sign-in) talks
// through it, so its guarantees hold for all of them:
// - a total time-out (from connecting until the reply body has been read) and, optionally, a
//   shorter connect time-out; both are always set, never left to libcurl's defaults;
// - redirects are never followed: a 3xx reply comes back as it is, so a bearer token never
//   travels to another address;
// - only http and https;
// - exactly the caller's headers reach the server, plus the framing HTTP itself needs (Host,
//   Content-Length); libcurl's own additions (Accept, Expect, a form Content-Type) are removed,
//   and libcurl sends no User-Agent unless asked;
// - a header whose name is not an HTTP token or whose value holds a control character is refused
//   before anything is sent;
// - a stop token aborts a running transfer at once (the transfer's wait is woken, not polled);
// - the body of the request is sent from the caller's bytes without a copy.
// A client that cannot be set up is an error of `create`, never a client with weaker settings.
//
// `send` blocks its thread until the reply is read or the transfer fails: call it from a task of
// the runtime, never from the window's thread. One client may be used by many threads at once;
// each request has its own connection (nothing is reused from one request to the next).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "util/result.hpp"

namespace ostrel::net {

struct HttpHeader {
    std::string name;
    std::string value;

    bool operator==(const HttpHeader&) const = default;
};

struct HttpRequest {
    std::string method = "GET"; // an HTTP token: GET, POST, PUT, PATCH, DELETE, HEAD, ...
    std::string url;            // http:// or https://
    std::vector<HttpHeader> headers; // sent in this order
    std::string_view body;      // sent as these bytes; must stay alive until `send` returns
};

struct HttpResponse {
    int status = 0;
    std::vector<HttpHeader> headers; // as received, in order
    std::string body;

    // "404 Not Found" (the reason phrase from our own table, not the server's).
    std::string status_text() const;
    // The first header of that name (compared without regard to case), or none.
    std::optional<std::string_view> header(std::string_view name) const;
};

enum class HttpFailureKind : std::uint8_t {
    InvalidRequest, // refused before anything was sent: a bad URL, method or header
    Connect,        // no connection: refused, unreachable, name not resolved, TLS handshake
    TimedOut,       // the total or the connect time-out passed
    Stopped,        // the caller's stop token was triggered
    TooLarge,       // the reply's body exceeded the client's limit
    Transfer,       // any other failure while sending or receiving
};

struct HttpFailure {
    HttpFailureKind kind = HttpFailureKind::Transfer;
    std::string message; // a sentence for the user, naming the URL

    Error error() const { return Error(message); }
};

template <class T>
using HttpResult = tl::expected<T, HttpFailure>;

struct HttpClientOptions {
    // From connecting until the reply body has been read.
    std::chrono::milliseconds total_timeout = std::chrono::seconds(120);
    // Zero: connecting may take the whole total time-out.
    std::chrono::milliseconds connect_timeout{0};
    // A reply body larger than this fails with TooLarge instead of filling memory.
    std::size_t max_response_bytes = std::size_t{64} << 20;
};

class HttpClient {
public:
    // A client with these settings. Fails when libcurl cannot be initialised or refuses one of
    // the settings (an older libcurl without an option we rely on): there is no fallback.
    static Result<HttpClient> create(HttpClientOptions options);

    // Sends `request` and reads the whole reply. Every status is a response (3xx, 4xx and 5xx
    // included); failures are transfers that produced no complete reply. A stop token already
    // triggered sends nothing.
    HttpResult<HttpResponse> send(const HttpRequest& request, std::stop_token stop = {}) const;

    const HttpClientOptions& options() const;

private:
    struct Prototype;
    explicit HttpClient(std::shared_ptr<Prototype> prototype) : m_prototype(std::move(prototype)) {}

    // Shared by copies of the client: the configured handle that each request starts from.
    std::shared_ptr<Prototype> m_prototype;
};

// The checks `send` applies to every header, for callers that check a value before building a
// header from it. A name must be an HTTP token; a value may hold no control character other
// than a horizontal tab (CR, LF or NUL would end or split the header).
bool is_valid_header_name(std::string_view name);
bool is_valid_header_value(std::string_view value);

} // namespace ostrel::net

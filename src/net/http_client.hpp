#pragma once

// The one HTTP client of the program, over libcurl: one request, and its reply either whole
// (`send`) or as a stream whose status and headers come before the body (`open`). Every remote
// service (the cloud proxy, the local model server, the model hub, later sign-in) talks through
// it, so its guarantees hold for all of them:
// - a total time-out (from connecting until the reply body has been read) and, optionally, a
//   shorter connect time-out; both are always set, never left to libcurl's defaults (a download
//   client drops the total limit and keeps a stall rule instead);
// - redirects are not followed unless the client's rule says so, and then only to https, by our
//   own loop: a header marked sensitive (a bearer token) is dropped when the chain leaves the
//   first host, and a redirect the rule does not allow comes back as the 3xx it is;
// - only http and https, or https alone for a client that asks for it;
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
// the runtime, never from the window's thread. One client may be used by many threads at once.
// Each request has its own connection, unless the client keeps connections alive: then a request
// that finished cleanly leaves its connection open for the next request to the same host and port.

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
    // A secret (Authorization): never sent to another host than the request's own after a redirect.
    bool sensitive = false;

    bool operator==(const HttpHeader&) const = default;
};

struct HttpRequest {
    std::string method = "GET"; // an HTTP token: GET, POST, PUT, PATCH, DELETE, HEAD, ...
    std::string url;            // http:// or https://
    std::vector<HttpHeader> headers; // sent in this order
    std::string_view body;      // sent as these bytes; must stay alive until `send` returns, or
                                // for `open` until the stream is done
    // This request's own limits in place of the client's: the total time-out (zero: none) and
    // the connect time-out.
    std::optional<std::chrono::milliseconds> total_timeout;
    std::optional<std::chrono::milliseconds> connect_timeout;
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
    Redirects,      // more redirects than the client's rule follows
    Transfer,       // any other failure while sending or receiving
};

struct HttpFailure {
    HttpFailureKind kind = HttpFailureKind::Transfer;
    std::string message; // a sentence for the user, naming the URL

    Error error() const { return Error(message); }
};

template <class T>
using HttpResult = tl::expected<T, HttpFailure>;

// Which redirects a client follows. Whatever the rule, a redirect is followed only to https.
struct RedirectRule {
    // Redirects followed in one chain; 0: none, every 3xx comes back as it is. A further redirect
    // once this many were followed fails with HttpFailureKind::Redirects ("too many redirects").
    int max_follows = 0;
    // When not empty, only a target on exactly this host (lower case, any port) is followed; a
    // redirect elsewhere comes back to the caller as the 3xx it is.
    std::string only_host;
};

struct HttpClientOptions {
    // From connecting until the reply body has been read.
    std::chrono::milliseconds total_timeout = std::chrono::seconds(120);
    // Zero: connecting may take the whole total time-out.
    std::chrono::milliseconds connect_timeout{0};
    // A reply body larger than this fails with TooLarge instead of filling memory (`send` and
    // HttpStream::read_all; a stream read piece by piece has no limit).
    std::size_t max_response_bytes = std::size_t{64} << 20;
    // No total time-out at all (a model download may take hours); `stall_timeout` should be set.
    bool no_total_timeout = false;
    // Above zero: a transfer that moves less than one byte a second for this long fails.
    std::chrono::seconds stall_timeout{0};
    // Sent as User-Agent when not empty; otherwise no User-Agent is sent.
    std::string user_agent;
    // Refuses every address that is not https, the first request's included.
    bool https_only = false;
    RedirectRule redirects;
    // A PEM file of further trusted roots, added to the system's (the test hub's CA).
    std::string extra_ca_file;
    // Never through a proxy, whatever http_proxy, https_proxy, ALL_PROXY or NO_PROXY say: for the
    // requests to our own child processes on 127.0.0.1, which carry their per-launch key and the
    // user's text, and for downloads whose addresses were checked (a proxy would connect to
    // whatever the name resolves to there). Without it libcurl follows the user's proxy settings.
    bool direct = false;
    // A request that finished cleanly leaves its connection open, and the next request to the same
    // host and port reuses it (one idle connection kept per address, a few addresses at most).
    bool keep_alive = false;
    // When set, connections to this host and port go to exactly these addresses and the name is
    // never looked up again; a request to any other host or port is refused before anything is
    // sent. For addresses that were checked before the request (a deep-link download).
    struct PinnedHost {
        std::string host;                   // lower case, an IPv6 literal without brackets
        std::uint16_t port = 443;
        std::vector<std::string> addresses; // numeric, "203.0.113.5" or "2001:db8::1"
    };
    std::optional<PinnedHost> pinned;
};

// One piece of a streamed body.
struct BodyPiece {
    enum class Kind : std::uint8_t {
        Data, // `bytes` holds the next bytes of the body
        Idle, // nothing arrived within the wait; the transfer goes on
        End,  // the body is complete
    };
    Kind kind = Kind::End;
    std::string bytes;
};

// A reply whose status and headers have arrived and whose body is read on demand. Dropping the
// stream (or `stop`) ends the transfer at once; that early end is no failure of anything.
// One thread at a time uses a stream.
class HttpStream {
public:
    HttpStream(HttpStream&&) noexcept;
    HttpStream& operator=(HttpStream&&) noexcept;
    ~HttpStream();

    int status() const;
    // "404 Not Found".
    std::string status_text() const;
    const std::vector<HttpHeader>& headers() const;
    std::optional<std::string_view> header(std::string_view name) const;
    // The Content-Length header as a number; none when absent or not a plain number.
    std::optional<std::uint64_t> content_length() const;
    // The address that answered (the last of a followed redirect chain).
    const std::string& url() const;

    // The next piece of the body, waiting at most `wait` for it (Idle when none came).
    HttpResult<BodyPiece> read(std::chrono::milliseconds wait);
    // The rest of the body, up to the client's max_response_bytes.
    HttpResult<std::string> read_all();
    // read_all decoded as text by the reply's charset (see body_text.hpp): always valid UTF-8.
    HttpResult<std::string> read_text();
    // Ends the transfer now; later reads answer End.
    void stop();

private:
    friend class HttpClient;
    struct State;
    explicit HttpStream(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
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

    // Sends `request`, follows the redirects the client's rule allows, and hands back the reply as
    // soon as its status and headers are in. The stop token also stops the body's reads.
    HttpResult<HttpStream> open(const HttpRequest& request, std::stop_token stop = {}) const;

    const HttpClientOptions& options() const;

private:
    struct Prototype;
    explicit HttpClient(std::shared_ptr<Prototype> prototype) : m_prototype(std::move(prototype)) {}

    // Shared by copies of the client: the configured handle that each request starts from.
    std::shared_ptr<Prototype> m_prototype;
};

// The host of `url` in ASCII lower case, without port; none when it does not parse as an
// absolute URL with a host.
std::optional<std::string> url_host(std::string_view url);
// The scheme of `url` in lower case; none when it does not parse as an absolute URL.
std::optional<std::string> url_scheme(std::string_view url);

// The checks `send` applies to every header, for callers that check a value before building a
// header from it. A name must be an HTTP token; a value may hold no control character other
// than a horizontal tab (CR, LF or NUL would end or split the header).
bool is_valid_header_name(std::string_view name);
bool is_valid_header_value(std::string_view value);

} // namespace ostrel::net

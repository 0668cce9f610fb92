#include "net/http_client.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>

#include "net/curl_library.hpp"
#include <fmt/format.h>

#include "net/body_text.hpp"
#include "net/http_status.hpp"
#include "util/str_cat.hpp"
#include "util/text_case.hpp"

namespace ostrel::net {

namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool is_token_char(unsigned char c)
{
    if (std::isalnum(c))
        return true;
    constexpr std::string_view kPunctuation = "!#$%&'*+-.^_`|~";
    return kPunctuation.find(static_cast<char>(c)) != std::string_view::npos;
}

std::string seconds_text(std::chrono::milliseconds duration)
{
    return fmt::format("{:g} s", static_cast<double>(duration.count()) / 1000.0);
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl::easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl::slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

struct MultiDeleter {
    void operator()(CURLM* handle) const { curl::multi_cleanup(handle); }
};
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;

HttpFailure failure(HttpFailureKind kind, std::string message) { return HttpFailure{kind, std::move(message)}; }

// Sets one option; the name of the option is kept for the error.
template <class Value>
Result<void> set_option(CURL* handle, CURLoption option, Value value, std::string_view name)
{
    const CURLcode code = curl::easy_setopt(handle, option, value);
    if (code != CURLE_OK)
        return fail("the HTTP client cannot be set up: libcurl refused ", name, " (", curl::easy_strerror(code), ")");
    return ok();
}

} // namespace

bool is_valid_header_name(std::string_view name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return is_token_char(static_cast<unsigned char>(c)); });
}

bool is_valid_header_value(std::string_view value)
{
    return std::none_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7F;
    });
}

std::string HttpResponse::status_text() const { return net::status_text(status); }

std::optional<std::string_view> HttpResponse::header(std::string_view name) const
{
    for (const auto& header : headers)
        if (equals_ignoring_case(header.name, name))
            return std::string_view(header.value);
    return std::nullopt;
}


namespace {

// The idle connections of a client that keeps them alive. A connection belongs to the connection
// cache of the multi handle it ran on, so the multi handle itself is kept: per "host:port" the one
// of the last request that finished cleanly. A multi handle is used by one request at a time (it
// is taken out while in use), which is all libcurl allows; a connection the server closed
// meanwhile is noticed by libcurl, which then opens a new one. Only the few addresses used last
// are kept: a model server restarted on another port leaves its old entry to fall out.
class ConnectionPool {
public:
    MultiHandle take(const std::string& authority)
    {
        std::lock_guard lock(m_mutex);
        const auto found = std::find_if(m_idle.begin(), m_idle.end(), [&](const auto& entry) { return entry.first == authority; });
        if (found == m_idle.end())
            return nullptr;
        MultiHandle multi = std::move(found->second);
        m_idle.erase(found);
        return multi;
    }

    void give_back(const std::string& authority, MultiHandle multi)
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_idle, [&](const auto& entry) { return entry.first == authority; });
        m_idle.emplace_back(authority, std::move(multi));
        if (m_idle.size() > kMaxAddresses)
            m_idle.erase(m_idle.begin());
    }

private:
    static constexpr std::size_t kMaxAddresses = 8;
    std::mutex m_mutex;
    std::vector<std::pair<std::string, MultiHandle>> m_idle; // oldest first
};

} // namespace

struct HttpClient::Prototype {
    HttpClientOptions options;
    // The CURLOPT_RESOLVE entry of a pinned host; shared with the exchanges whose handles use it.
    std::shared_ptr<curl_slist> pinned_entry;
    std::mutex mutex; // libcurl handles are not to be read by two threads at once, not even to copy
    EasyHandle handle;
    std::shared_ptr<ConnectionPool> pool; // only for a client that keeps connections alive
};

namespace {

// One request and its reply on the wire. The reply's body is handed over one piece at a time:
// while a piece waits to be taken, libcurl is paused, so a slow reader holds at most one piece.
struct Exchange {
    HeaderList header_list; // declared first: outlives the handles that point at it
    std::shared_ptr<curl_slist> pinned_entry; // likewise
    EasyHandle easy;
    MultiHandle multi;
    char error_text[CURL_ERROR_SIZE] = {};
    std::string url;
    int status = 0;
    std::vector<HttpHeader> headers;
    bool headers_done = false;
    std::string pending;
    bool paused = false;
    bool done = false;
    CURLcode result = CURLE_OK;
    // Where the multi handle goes back once the exchange finished cleanly (keep-alive clients).
    std::shared_ptr<ConnectionPool> pool;
    std::string authority;

    ~Exchange()
    {
        if (multi && easy)
            curl::multi_remove_handle(multi.get(), easy.get()); // the connection stays in multi's cache
        // Only a reply read to its end leaves a connection fit for the next request; one stopped
        // or failed half way is closed with its multi handle.
        if (pool && multi && done && result == CURLE_OK && !authority.empty())
            pool->give_back(authority, std::move(multi));
    }
};

int status_of_line(std::string_view line)
{
    const auto space = line.find(' ');
    if (space == std::string_view::npos)
        return 0;
    int status = 0;
    for (std::size_t at = space + 1; at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])); ++at)
        status = status * 10 + (line[at] - '0');
    return status;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& exchange = *static_cast<Exchange*>(user);
    const std::size_t bytes = size * count;
    std::string_view line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
        // A new status line (after an interim 1xx reply): the headers so far were not this reply's.
        exchange.headers.clear();
        exchange.status = status_of_line(line);
        return bytes;
    }
    if (line.empty()) {
        if (exchange.status >= 200)
            exchange.headers_done = true;
        return bytes;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos)
        return bytes;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
        value.remove_suffix(1);
    exchange.headers.push_back({std::string(line.substr(0, colon)), std::string(value)});
    return bytes;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& exchange = *static_cast<Exchange*>(user);
    if (!exchange.pending.empty()) {
        exchange.paused = true;
        return CURL_WRITEFUNC_PAUSE; // libcurl keeps these bytes and offers them again on resume
    }
    exchange.pending.assign(data, size * count);
    return size * count;
}

enum class PumpEnd : std::uint8_t { Ready, WaitOver, Stopped };

// Drives the transfer until `ready` holds or it is done, the wait is over, or the stop token fired.
template <class Ready>
PumpEnd pump(Exchange& exchange, const std::stop_token& stop, std::chrono::steady_clock::time_point deadline, Ready ready)
{
    // Wakes the poll below from any thread; destroyed (and so finished) before the exchange.
    std::stop_callback wake(stop, [multi = exchange.multi.get()] { curl::multi_wakeup(multi); });
    while (true) {
        if (stop.stop_requested())
            return PumpEnd::Stopped;
        if (ready() || exchange.done)
            return PumpEnd::Ready;
        int running = 1;
        if (curl::multi_perform(exchange.multi.get(), &running) != CURLM_OK) {
            exchange.done = true;
            exchange.result = CURLE_FAILED_INIT;
            return PumpEnd::Ready;
        }
        int queued = 0;
        while (CURLMsg* message = curl::multi_info_read(exchange.multi.get(), &queued))
            if (message->msg == CURLMSG_DONE) {
                exchange.done = true;
                exchange.result = message->data.result;
            }
        if (ready() || exchange.done)
            return PumpEnd::Ready;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return PumpEnd::WaitOver;
        // libcurl's own time-outs end the transfer through curl_multi_perform; the poll only
        // waits for the socket, a wake-up, the caller's wait, or at most a second.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        const int wait_ms = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 1, 1000));
        if (curl::multi_poll(exchange.multi.get(), nullptr, 0, wait_ms, nullptr) != CURLM_OK) {
            exchange.done = true;
            exchange.result = CURLE_FAILED_INIT;
            return PumpEnd::Ready;
        }
    }
}

constexpr auto kNoDeadline = std::chrono::steady_clock::time_point::max();

HttpFailure stopped_failure(const std::string& url)
{
    return failure(HttpFailureKind::Stopped, str_cat("The request to ", url, " was stopped."));
}

// The failure of a transfer that ended with `exchange.result`.
HttpFailure transfer_failure(const Exchange& exchange, const HttpClientOptions& options)
{
    const std::string& url = exchange.url;
    const CURLcode outcome = exchange.result;
    std::string detail = exchange.error_text[0] != '\0' ? std::string(exchange.error_text) : std::string(curl::easy_strerror(outcome));
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == '.'))
        detail.pop_back();
    switch (outcome) {
    case CURLE_OPERATION_TIMEDOUT: {
        CURL* h = exchange.easy.get();
        curl_off_t connected_after = 0;
        curl::easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connected_after);
        if (connected_after == 0) {
            auto limit = options.connect_timeout;
            if (!options.no_total_timeout && (limit <= std::chrono::milliseconds::zero() || options.total_timeout < limit))
                limit = options.total_timeout;
            if (limit > std::chrono::milliseconds::zero())
                return failure(HttpFailureKind::TimedOut, str_cat("Could not connect to ", url, " within ", seconds_text(limit), "."));
            return failure(HttpFailureKind::TimedOut, str_cat("Could not connect to ", url, "."));
        }
        curl_off_t elapsed_us = 0;
        curl::easy_getinfo(h, CURLINFO_TOTAL_TIME_T, &elapsed_us);
        const bool total_passed = !options.no_total_timeout &&
                                  std::chrono::microseconds(elapsed_us) >= options.total_timeout - std::chrono::milliseconds(50);
        if (options.stall_timeout.count() > 0 && !total_passed)
            return failure(HttpFailureKind::TimedOut, str_cat("The transfer from ", url, " stalled: no data for ",
                                                              options.stall_timeout.count(), " s."));
        return failure(HttpFailureKind::TimedOut, str_cat("The request to ", url, " timed out after ",
                                                          seconds_text(options.total_timeout), "."));
    }
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
        return failure(HttpFailureKind::Connect, str_cat("Could not connect to ", url, ": ", detail, "."));
    default:
        return failure(HttpFailureKind::Transfer, str_cat("The request to ", url, " failed: ", detail, "."));
    }
}

struct UrlDeleter {
    void operator()(CURLU* url) const { curl::url_cleanup(url); }
};

std::optional<std::string> url_part(std::string_view text, CURLUPart what, unsigned int flags = 0)
{
    if (!curl::open_curl())
        return std::nullopt; // without the library no address can be read, and none is used
    std::unique_ptr<CURLU, UrlDeleter> url(curl::url());
    const std::string owned(text);
    if (!url || curl::url_set(url.get(), CURLUPART_URL, owned.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    char* raw = nullptr;
    if (curl::url_get(url.get(), what, &raw, flags) != CURLUE_OK || raw == nullptr)
        return std::nullopt;
    std::string part(raw);
    curl::free(raw);
    return part;
}

// "host:port" of `url`, the scheme's port when none is written; empty when it does not parse.
std::string authority_of(std::string_view url)
{
    const auto host = url_part(url, CURLUPART_HOST);
    const auto port = url_part(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
    return host && port ? str_cat(ascii_lowercase(*host), ":", *port) : std::string();
}

// An IPv6 literal in brackets, as URLs and libcurl's resolve entries write it; anything else as it is.
std::string bracketed_host(std::string_view host)
{
    if (host.find(':') != std::string_view::npos && !host.starts_with('['))
        return str_cat("[", host, "]");
    return std::string(host);
}

bool is_redirect_status(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

Result<std::string> read_whole_file(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return fail("cannot read ", path);
    std::string text;
    char buffer[8192];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return fail("cannot read ", path);
    return text;
}

// The system's roots followed by the PEM of `extra_file`, for CURLOPT_CAINFO_BLOB.
Result<std::string> trusted_roots_with(const std::string& extra_file)
{
    auto extra = read_whole_file(extra_file);
    if (!extra)
        return fail("the HTTP client cannot be set up: ", extra.error().message());
    std::string roots;
    const curl_version_info_data* info = curl::version_info(CURLVERSION_NOW);
    if (info && info->cainfo)
        if (auto system = read_whole_file(info->cainfo))
            roots = std::move(*system);
    roots += "\n";
    roots += *extra;
    return roots;
}

} // namespace

std::optional<std::string> url_host(std::string_view url)
{
    auto host = url_part(url, CURLUPART_HOST);
    if (!host || host->empty())
        return std::nullopt;
    return ascii_lowercase(std::move(*host));
}

std::optional<std::string> url_scheme(std::string_view url)
{
    auto scheme = url_part(url, CURLUPART_SCHEME);
    if (!scheme || scheme->empty() || !url_part(url, CURLUPART_HOST))
        return std::nullopt;
    return ascii_lowercase(std::move(*scheme));
}

// ---- HttpStream ----

struct HttpStream::State {
    HttpClientOptions options;
    std::unique_ptr<Exchange> exchange;
    std::stop_token stop;
    std::string url;
};

HttpStream::HttpStream(std::unique_ptr<State> state) : m_state(std::move(state)) {}
HttpStream::HttpStream(HttpStream&&) noexcept = default;
HttpStream& HttpStream::operator=(HttpStream&&) noexcept = default;
HttpStream::~HttpStream() = default;

int HttpStream::status() const { return m_state->exchange ? m_state->exchange->status : 0; }

std::string HttpStream::status_text() const { return net::status_text(status()); }

const std::vector<HttpHeader>& HttpStream::headers() const
{
    static const std::vector<HttpHeader> kNone;
    return m_state->exchange ? m_state->exchange->headers : kNone;
}

std::optional<std::string_view> HttpStream::header(std::string_view name) const
{
    for (const auto& header : headers())
        if (equals_ignoring_case(header.name, name))
            return std::string_view(header.value);
    return std::nullopt;
}

std::optional<std::uint64_t> HttpStream::content_length() const
{
    const auto text = header("Content-Length");
    if (!text || text->empty() || text->size() > 19)
        return std::nullopt;
    std::uint64_t length = 0;
    for (char c : *text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        length = length * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return length;
}

const std::string& HttpStream::url() const { return m_state->url; }

void HttpStream::stop() { m_state->exchange.reset(); }

HttpResult<BodyPiece> HttpStream::read(std::chrono::milliseconds wait)
{
    Exchange* exchange = m_state->exchange.get();
    if (!exchange)
        return BodyPiece{BodyPiece::Kind::End, {}};
    auto take = [&] {
        BodyPiece piece{BodyPiece::Kind::Data, std::move(exchange->pending)};
        exchange->pending.clear();
        if (exchange->paused) {
            exchange->paused = false;
            curl::easy_pause(exchange->easy.get(), CURLPAUSE_CONT); // may refill `pending` at once
        }
        return piece;
    };
    if (!exchange->pending.empty())
        return take();
    if (!exchange->done) {
        const auto end = pump(*exchange, m_state->stop, std::chrono::steady_clock::now() + wait,
                              [&] { return !exchange->pending.empty(); });
        if (end == PumpEnd::Stopped) {
            m_state->exchange.reset();
            return tl::unexpected(stopped_failure(m_state->url));
        }
        if (!exchange->pending.empty())
            return take();
        if (end == PumpEnd::WaitOver)
            return BodyPiece{BodyPiece::Kind::Idle, {}};
    }
    if (exchange->result != CURLE_OK) {
        auto failed = transfer_failure(*exchange, m_state->options);
        m_state->exchange.reset();
        return tl::unexpected(std::move(failed));
    }
    return BodyPiece{BodyPiece::Kind::End, {}};
}

HttpResult<std::string> HttpStream::read_all()
{
    std::string body;
    const std::size_t limit = m_state->options.max_response_bytes;
    while (true) {
        auto piece = read(std::chrono::seconds(1));
        if (!piece)
            return tl::unexpected(std::move(piece).error());
        if (piece->kind == BodyPiece::Kind::End)
            return body;
        if (body.size() + piece->bytes.size() > limit) {
            stop();
            return tl::unexpected(failure(HttpFailureKind::TooLarge,
                                          str_cat("The reply from ", m_state->url, " is larger than ", limit, " bytes.")));
        }
        body += piece->bytes;
    }
}

HttpResult<std::string> HttpStream::read_text()
{
    auto body = read_all();
    if (!body)
        return body;
    return decode_body_text(*body, header("Content-Type"));
}

// ---- HttpClient ----

Result<HttpClient> HttpClient::create(HttpClientOptions options)
{
    if (!options.no_total_timeout && options.total_timeout <= std::chrono::milliseconds::zero())
        return fail("the HTTP client cannot be set up: the total time-out must be positive");
    if (auto opened = curl::open_curl(); !opened)
        return fail("the HTTP client cannot be set up: ", opened.error().message());
    EasyHandle handle(curl::easy_init());
    if (!handle)
        return fail("the HTTP client cannot be set up: libcurl could not create a handle");
    CURL* h = handle.get();
    const char* protocols = options.https_only ? "https" : "http,https";
    const long total_ms = options.no_total_timeout ? 0L : static_cast<long>(options.total_timeout.count());
    OSTREL_TRY_VOID(set_option(h, CURLOPT_PROTOCOLS_STR, protocols, "the protocol list"));
    OSTREL_TRY_VOID(set_option(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols, "the redirect protocol list"));
    // Redirects are followed by our own loop (see `open`), never by libcurl.
    OSTREL_TRY_VOID(set_option(h, CURLOPT_FOLLOWLOCATION, 0L, "not following redirects"));
    OSTREL_TRY_VOID(set_option(h, CURLOPT_MAXREDIRS, 0L, "the redirect limit"));
    OSTREL_TRY_VOID(set_option(h, CURLOPT_TIMEOUT_MS, total_ms, "the total time-out"));
    OSTREL_TRY_VOID(set_option(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()),
                               "the connect time-out"));
    if (options.stall_timeout.count() > 0) {
        OSTREL_TRY_VOID(set_option(h, CURLOPT_LOW_SPEED_LIMIT, 1L, "the stall rule"));
        OSTREL_TRY_VOID(set_option(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_timeout.count()), "the stall rule"));
    }
    if (!options.user_agent.empty())
        OSTREL_TRY_VOID(set_option(h, CURLOPT_USERAGENT, options.user_agent.c_str(), "the user agent"));
    if (!options.extra_ca_file.empty()) {
        const std::string roots = OSTREL_TRY(trusted_roots_with(options.extra_ca_file));
        curl_blob blob{const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_COPY};
        OSTREL_TRY_VOID(set_option(h, CURLOPT_CAINFO_BLOB, &blob, "the trusted roots"));
    }
    OSTREL_TRY_VOID(set_option(h, CURLOPT_NOSIGNAL, 1L, "running without signals"));
    if (options.direct) {
        // An empty proxy turns libcurl's reading of the proxy variables off; "*" for the hosts
        // that bypass a proxy covers any proxy that would still be found.
        OSTREL_TRY_VOID(set_option(h, CURLOPT_PROXY, "", "no proxy"));
        OSTREL_TRY_VOID(set_option(h, CURLOPT_NOPROXY, "*", "no proxy"));
    }
    OSTREL_TRY_VOID(set_option(h, CURLOPT_FORBID_REUSE, options.keep_alive ? 0L : 1L,
                               options.keep_alive ? "connections kept alive" : "one connection per request"));
    OSTREL_TRY_VOID(set_option(h, CURLOPT_SSL_VERIFYPEER, 1L, "verifying TLS certificates"));
    OSTREL_TRY_VOID(set_option(h, CURLOPT_SSL_VERIFYHOST, 2L, "verifying TLS host names"));
    auto prototype = std::make_shared<Prototype>();
    if (options.pinned) {
        const auto& pinned = *options.pinned;
        if (pinned.host.empty() || pinned.addresses.empty())
            return fail("the HTTP client cannot be set up: a pinned host needs a name and at least one address");
        // "host:port:address[,address...]", IPv6 addresses in brackets.
        std::string entry = str_cat(bracketed_host(pinned.host), ":", pinned.port, ":");
        for (std::size_t index = 0; index < pinned.addresses.size(); ++index)
            entry += str_cat(index == 0 ? "" : ",", bracketed_host(pinned.addresses[index]));
        curl_slist* list = curl::slist_append(nullptr, entry.c_str());
        if (!list)
            return fail("the HTTP client cannot be set up: libcurl could not hold the pinned addresses");
        prototype->pinned_entry = std::shared_ptr<curl_slist>(list, [](curl_slist* held) { curl::slist_free_all(held); });
    }
    prototype->options = std::move(options);
    prototype->handle = std::move(handle);
    if (prototype->options.keep_alive)
        prototype->pool = std::make_shared<ConnectionPool>();
    return HttpClient(std::move(prototype));
}

const HttpClientOptions& HttpClient::options() const { return m_prototype->options; }

namespace {

// The client's settings with this request's own limits, for the transfer and its texts.
HttpClientOptions request_options(HttpClientOptions options, const HttpRequest& request)
{
    if (request.total_timeout) {
        options.no_total_timeout = request.total_timeout->count() <= 0;
        if (!options.no_total_timeout)
            options.total_timeout = *request.total_timeout;
    }
    if (request.connect_timeout)
        options.connect_timeout = *request.connect_timeout;
    return options;
}

// Why the request may not be sent at all (its scheme, method or headers, or a host other than
// the pinned one); none when it may.
std::optional<HttpFailure> request_refusal(const HttpRequest& request, const HttpClientOptions& options)
{
    auto invalid = [](auto&&... parts) { return failure(HttpFailureKind::InvalidRequest, str_cat(parts...)); };
    const auto scheme = url_scheme(request.url);
    if (options.https_only && scheme != "https")
        return invalid("The address ", request.url, " is not an https address.");
    if (scheme != "http" && scheme != "https")
        return invalid("The address ", request.url, " is not an http or https address.");
    if (!is_valid_header_name(request.method))
        return invalid("The request method `", request.method, "` is not valid.");
    for (const auto& header : request.headers) {
        if (!is_valid_header_name(header.name))
            return invalid("The header name `", header.name, "` is not valid; nothing was sent to ", request.url, ".");
        // The value itself stays out of the message: it may be a secret.
        if (!is_valid_header_value(header.value))
            return invalid("The header `", header.name, "` holds a control character; nothing was sent to ", request.url, ".");
    }
    if (options.pinned) {
        const auto host = url_host(request.url);
        const auto port = url_part(request.url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
        const std::string expected_host = ascii_lowercase(bracketed_host(options.pinned->host));
        if (!host || !port || *host != expected_host || *port != std::to_string(options.pinned->port))
            return invalid("The address ", request.url, " is not on the host this client is pinned to.");
    }
    return std::nullopt;
}

HttpFailure prepare_failure(const std::string& url)
{
    return failure(HttpFailureKind::Transfer, str_cat("The request to ", url, " could not be prepared."));
}

// The exchange's header list: the caller's (the sensitive ones only while the request stays on
// its first host), then blanks that remove what libcurl would add by itself. A header with an
// empty value is written "Name;", libcurl's form for sending it empty. False when libcurl could
// not extend the list.
bool list_headers(Exchange& exchange, const std::vector<HttpHeader>& headers, bool keep_sensitive)
{
    auto append = [&exchange](const std::string& line) {
        curl_slist* extended = curl::slist_append(exchange.header_list.get(), line.c_str());
        if (!extended)
            return false;
        exchange.header_list.release(); // the same list, now one entry longer
        exchange.header_list.reset(extended);
        return true;
    };
    bool has_content_type = false;
    bool has_accept = false;
    bool listed = true;
    for (const auto& header : headers) {
        if (header.sensitive && !keep_sensitive)
            continue;
        has_content_type = has_content_type || equals_ignoring_case(header.name, "Content-Type");
        has_accept = has_accept || equals_ignoring_case(header.name, "Accept");
        listed = listed && append(header.value.empty() ? str_cat(header.name, ";") : str_cat(header.name, ": ", header.value));
    }
    listed = listed && append("Expect:");
    if (!has_accept)
        listed = listed && append("Accept:");
    if (!has_content_type)
        listed = listed && append("Content-Type:");
    return listed;
}

// One hop of a request as it goes out: its address, method and body (a redirect may change all
// three) and whether its sensitive headers still go with it.
struct Hop {
    std::string url;
    std::string method;
    std::string_view body;
    bool keep_sensitive = true;
};

// The transfer's options on the exchange's own handle. The request's time-outs are set only when
// it has its own; the rest comes from the client's handle the exchange was duplicated from.
Result<void> set_transfer_options(Exchange& exchange, const Hop& hop, const HttpRequest& request,
                                  const HttpClientOptions& options, const std::shared_ptr<curl_slist>& pinned_entry)
{
    CURL* h = exchange.easy.get();
    const char* body_bytes = hop.body.data() ? hop.body.data() : "";
    OSTREL_TRY_VOID(set_option(h, CURLOPT_URL, hop.url.c_str(), "the address"));
    if (pinned_entry) {
        exchange.pinned_entry = pinned_entry;
        OSTREL_TRY_VOID(set_option(h, CURLOPT_RESOLVE, exchange.pinned_entry.get(), "the pinned addresses"));
    }
    if (request.total_timeout)
        OSTREL_TRY_VOID(set_option(h, CURLOPT_TIMEOUT_MS,
                                   options.no_total_timeout ? 0L : static_cast<long>(options.total_timeout.count()),
                                   "the total time-out"));
    if (request.connect_timeout)
        OSTREL_TRY_VOID(set_option(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()),
                                   "the connect time-out"));
    OSTREL_TRY_VOID(set_option(h, CURLOPT_HTTPHEADER, exchange.header_list.get(), "the headers"));
    OSTREL_TRY_VOID(set_option(h, CURLOPT_ERRORBUFFER, exchange.error_text, "the error buffer"));
    OSTREL_TRY_VOID(set_option(h, CURLOPT_WRITEFUNCTION, &on_body, "the body reader"));
    OSTREL_TRY_VOID(set_option(h, CURLOPT_WRITEDATA, &exchange, "the body reader"));
    OSTREL_TRY_VOID(set_option(h, CURLOPT_HEADERFUNCTION, &on_header, "the header reader"));
    OSTREL_TRY_VOID(set_option(h, CURLOPT_HEADERDATA, &exchange, "the header reader"));
    if (hop.method == "GET") {
        OSTREL_TRY_VOID(set_option(h, CURLOPT_HTTPGET, 1L, "the method"));
    } else if (hop.method == "HEAD") {
        OSTREL_TRY_VOID(set_option(h, CURLOPT_NOBODY, 1L, "the method"));
    } else {
        if (hop.method != "POST")
            OSTREL_TRY_VOID(set_option(h, CURLOPT_CUSTOMREQUEST, hop.method.c_str(), "the method"));
        // POSTFIELDS points at the caller's bytes: libcurl reads them while sending, no copy.
        OSTREL_TRY_VOID(set_option(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(hop.body.size()), "the body size"));
        OSTREL_TRY_VOID(set_option(h, CURLOPT_POSTFIELDS, body_bytes, "the body"));
    }
    return ok();
}

// Where a redirect answer of the exchange points; none for an answer that is no redirect, or
// when the client follows none.
std::optional<std::string> redirect_location(const Exchange& exchange, const HttpClientOptions& options)
{
    if (options.redirects.max_follows <= 0 || !is_redirect_status(exchange.status))
        return std::nullopt;
    char* location = nullptr;
    curl::easy_getinfo(exchange.easy.get(), CURLINFO_REDIRECT_URL, &location);
    if (location == nullptr || *location == '\0')
        return std::nullopt;
    return std::string(location);
}

// Whether a redirect to `target` is followed: https only, and only to the client's one host
// when it names one. Any other target's answer is handed back as it is.
bool is_followed_redirect(const std::string& target, const HttpClientOptions& options)
{
    const auto host = url_host(target);
    return url_scheme(target) == "https" && host &&
           (options.redirects.only_host.empty() || *host == options.redirects.only_host);
}

} // namespace

HttpResult<HttpStream> HttpClient::open(const HttpRequest& request, std::stop_token stop) const
{
    const HttpClientOptions options = request_options(m_prototype->options, request);
    if (auto refusal = request_refusal(request, options))
        return tl::unexpected(std::move(*refusal));
    if (stop.stop_requested())
        return tl::unexpected(stopped_failure(request.url));

    const std::string first_authority = authority_of(request.url);
    Hop hop{request.url, request.method, request.body, true};
    int followed = 0;
    while (true) {
        auto exchange = std::make_unique<Exchange>();
        exchange->url = hop.url;
        {
            std::lock_guard lock(m_prototype->mutex);
            exchange->easy.reset(curl::easy_duphandle(m_prototype->handle.get()));
        }
        if (!exchange->easy || !list_headers(*exchange, request.headers, hop.keep_sensitive))
            return tl::unexpected(prepare_failure(hop.url));
        if (auto prepared = set_transfer_options(*exchange, hop, request, options, m_prototype->pinned_entry); !prepared)
            return tl::unexpected(failure(HttpFailureKind::Transfer, prepared.error().message()));

        if (m_prototype->pool) {
            exchange->pool = m_prototype->pool;
            exchange->authority = authority_of(hop.url);
            exchange->multi = exchange->pool->take(exchange->authority);
        }
        if (!exchange->multi)
            exchange->multi.reset(curl::multi_init());
        if (!exchange->multi || curl::multi_add_handle(exchange->multi.get(), exchange->easy.get()) != CURLM_OK) {
            exchange->multi.reset();
            return tl::unexpected(prepare_failure(hop.url));
        }

        const auto end = pump(*exchange, stop, kNoDeadline, [&] { return exchange->headers_done; });
        if (end == PumpEnd::Stopped)
            return tl::unexpected(stopped_failure(hop.url));
        if (!exchange->headers_done) {
            if (exchange->result == CURLE_OK)
                return tl::unexpected(
                    failure(HttpFailureKind::Transfer, str_cat("The request to ", hop.url, " ended without a reply.")));
            return tl::unexpected(transfer_failure(*exchange, options));
        }

        if (auto target = redirect_location(*exchange, options)) {
            if (followed >= options.redirects.max_follows)
                return tl::unexpected(
                    failure(HttpFailureKind::Redirects, str_cat("The request to ", request.url, " failed: too many redirects.")));
            if (is_followed_redirect(*target, options)) {
                ++followed;
                if (exchange->status == 303 ||
                    ((exchange->status == 301 || exchange->status == 302) && hop.method == "POST")) {
                    hop.method = "GET";
                    hop.body = {};
                }
                hop.keep_sensitive = hop.keep_sensitive && authority_of(*target) == first_authority;
                hop.url = std::move(*target);
                continue;
            }
        }

        auto state = std::make_unique<HttpStream::State>();
        state->options = options;
        state->exchange = std::move(exchange);
        state->stop = std::move(stop);
        state->url = hop.url;
        return HttpStream(std::move(state));
    }
}

HttpResult<HttpResponse> HttpClient::send(const HttpRequest& request, std::stop_token stop) const
{
    auto stream = open(request, std::move(stop));
    if (!stream)
        return tl::unexpected(std::move(stream).error());
    auto body = stream->read_all();
    if (!body)
        return tl::unexpected(std::move(body).error());
    HttpResponse response;
    response.status = stream->status();
    response.headers = stream->headers();
    response.body = std::move(*body);
    return response;
}

} // namespace ostrel::net

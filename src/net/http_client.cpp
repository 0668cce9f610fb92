#include "net/http_client.hpp"

#include <algorithm>
#include <cctype>
#include <mutex>

#include <curl/curl.h>
#include <fmt/format.h>

#include "net/http_status.hpp"
#include "util/str_cat.hpp"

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

// curl_global_init once per process; its result is kept for every later client.
CURLcode global_init_result()
{
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    return result;
}

std::string seconds_text(std::chrono::milliseconds duration)
{
    return fmt::format("{:g} s", static_cast<double>(duration.count()) / 1000.0);
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

struct MultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;

// What the callbacks of one transfer fill.
struct Transfer {
    HttpResponse response;
    std::size_t limit = 0;
    bool too_large = false;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (transfer.response.body.size() + bytes > transfer.limit) {
        transfer.too_large = true;
        return 0; // makes libcurl end the transfer with CURLE_WRITE_ERROR
    }
    transfer.response.body.append(data, bytes);
    return bytes;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    std::string_view line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
        // A new status line (after an interim 1xx reply): the headers so far were not this reply's.
        transfer.response.headers.clear();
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
    transfer.response.headers.push_back({std::string(line.substr(0, colon)), std::string(value)});
    return bytes;
}

HttpFailure failure(HttpFailureKind kind, std::string message) { return HttpFailure{kind, std::move(message)}; }

// Sets one option; the name of the option is kept for the error.
template <class Value>
Result<void> set_option(CURL* handle, CURLoption option, Value value, std::string_view name)
{
    const CURLcode code = curl_easy_setopt(handle, option, value);
    if (code != CURLE_OK)
        return fail("the HTTP client cannot be set up: libcurl refused ", name, " (", curl_easy_strerror(code), ")");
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

struct HttpClient::Prototype {
    HttpClientOptions options;
    std::mutex mutex; // libcurl handles are not to be read by two threads at once, not even to copy
    EasyHandle handle;
};

Result<HttpClient> HttpClient::create(HttpClientOptions options)
{
    if (options.total_timeout <= std::chrono::milliseconds::zero())
        return fail("the HTTP client cannot be set up: the total time-out must be positive");
    if (const CURLcode init = global_init_result(); init != CURLE_OK)
        return fail("the HTTP client cannot be set up: libcurl did not initialise (", curl_easy_strerror(init), ")");
    EasyHandle handle(curl_easy_init());
    if (!handle)
        return fail("the HTTP client cannot be set up: libcurl could not create a handle");
    CURL* h = handle.get();
    OSTREL_TRY_VOID(set_option(h, CURLOPT_PROTOCOLS_STR, "http,https", "the protocol list"));
    OSTREL_TRY_VOID(set_option(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https", "the redirect protocol list"));
    OSTREL_TRY_VOID(set_option(h, CURLOPT_FOLLOWLOCATION, 0L, "not following redirects"));
    OSTREL_TRY_VOID(set_option(h, CURLOPT_MAXREDIRS, 0L, "the redirect limit"));
    OSTREL_TRY_VOID(set_option(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options.total_timeout.count()), "the total time-out"));
    OSTREL_TRY_VOID(set_option(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()),
                               "the connect time-out"));
    OSTREL_TRY_VOID(set_option(h, CURLOPT_NOSIGNAL, 1L, "running without signals"));
    OSTREL_TRY_VOID(set_option(h, CURLOPT_FORBID_REUSE, 1L, "one connection per request"));
    OSTREL_TRY_VOID(set_option(h, CURLOPT_SSL_VERIFYPEER, 1L, "verifying TLS certificates"));
    OSTREL_TRY_VOID(set_option(h, CURLOPT_SSL_VERIFYHOST, 2L, "verifying TLS host names"));
    auto prototype = std::make_shared<Prototype>();
    prototype->options = options;
    prototype->handle = std::move(handle);
    return HttpClient(std::move(prototype));
}

const HttpClientOptions& HttpClient::options() const { return m_prototype->options; }

HttpResult<HttpResponse> HttpClient::send(const HttpRequest& request, std::stop_token stop) const
{
    const auto& options = m_prototype->options;
    const std::string& url = request.url;
    auto invalid = [&](auto&&... parts) {
        return tl::unexpected(failure(HttpFailureKind::InvalidRequest, str_cat(parts...)));
    };

    if (!url.starts_with("http://") && !url.starts_with("https://"))
        return invalid("The address ", url, " is not an http or https address.");
    if (!is_valid_header_name(request.method))
        return invalid("The request method `", request.method, "` is not valid.");
    bool has_content_type = false;
    bool has_accept = false;
    for (const auto& header : request.headers) {
        if (!is_valid_header_name(header.name))
            return invalid("The header name `", header.name, "` is not valid; nothing was sent to ", url, ".");
        // The value itself stays out of the message: it may be a secret.
        if (!is_valid_header_value(header.value))
            return invalid("The header `", header.name, "` holds a control character; nothing was sent to ", url, ".");
        has_content_type = has_content_type || equals_ignoring_case(header.name, "Content-Type");
        has_accept = has_accept || equals_ignoring_case(header.name, "Accept");
    }
    if (stop.stop_requested())
        return tl::unexpected(failure(HttpFailureKind::Stopped, str_cat("The request to ", url, " was stopped.")));

    EasyHandle handle;
    {
        std::lock_guard lock(m_prototype->mutex);
        handle.reset(curl_easy_duphandle(m_prototype->handle.get()));
    }
    if (!handle)
        return tl::unexpected(failure(HttpFailureKind::Transfer, str_cat("The request to ", url, " could not be prepared.")));
    CURL* h = handle.get();

    // The header list: the caller's, then blanks that remove what libcurl would add by itself. A
    // header with an empty value is written "Name;", libcurl's form for sending it empty.
    HeaderList list;
    auto append = [&list](const std::string& line) {
        curl_slist* extended = curl_slist_append(list.get(), line.c_str());
        if (!extended)
            return false;
        list.release(); // the same list, now one entry longer
        list.reset(extended);
        return true;
    };
    bool listed = true;
    for (const auto& header : request.headers)
        listed = listed && append(header.value.empty() ? str_cat(header.name, ";") : str_cat(header.name, ": ", header.value));
    listed = listed && append("Expect:");
    if (!has_accept)
        listed = listed && append("Accept:");
    if (!has_content_type)
        listed = listed && append("Content-Type:");
    if (!listed)
        return tl::unexpected(failure(HttpFailureKind::Transfer, str_cat("The request to ", url, " could not be prepared.")));

    Transfer transfer;
    transfer.limit = options.max_response_bytes;
    char error_text[CURL_ERROR_SIZE] = {};
    const char* body = request.body.data() ? request.body.data() : "";
    auto prepared = [&]() -> Result<void> {
        OSTREL_TRY_VOID(set_option(h, CURLOPT_URL, url.c_str(), "the address"));
        OSTREL_TRY_VOID(set_option(h, CURLOPT_HTTPHEADER, list.get(), "the headers"));
        OSTREL_TRY_VOID(set_option(h, CURLOPT_ERRORBUFFER, error_text, "the error buffer"));
        OSTREL_TRY_VOID(set_option(h, CURLOPT_WRITEFUNCTION, &on_body, "the body reader"));
        OSTREL_TRY_VOID(set_option(h, CURLOPT_WRITEDATA, &transfer, "the body reader"));
        OSTREL_TRY_VOID(set_option(h, CURLOPT_HEADERFUNCTION, &on_header, "the header reader"));
        OSTREL_TRY_VOID(set_option(h, CURLOPT_HEADERDATA, &transfer, "the header reader"));
        if (request.method == "GET") {
            OSTREL_TRY_VOID(set_option(h, CURLOPT_HTTPGET, 1L, "the method"));
        } else if (request.method == "HEAD") {
            OSTREL_TRY_VOID(set_option(h, CURLOPT_NOBODY, 1L, "the method"));
        } else {
            if (request.method != "POST")
                OSTREL_TRY_VOID(set_option(h, CURLOPT_CUSTOMREQUEST, request.method.c_str(), "the method"));
            // POSTFIELDS points at the caller's bytes: libcurl reads them while sending, no copy.
            OSTREL_TRY_VOID(set_option(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()), "the body size"));
            OSTREL_TRY_VOID(set_option(h, CURLOPT_POSTFIELDS, body, "the body"));
        }
        return ok();
    }();
    if (!prepared)
        return tl::unexpected(failure(HttpFailureKind::Transfer, prepared.error().message()));

    MultiHandle multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), h) != CURLM_OK)
        return tl::unexpected(failure(HttpFailureKind::Transfer, str_cat("The request to ", url, " could not be prepared.")));

    CURLcode outcome = CURLE_OK;
    bool stopped = false;
    {
        // Wakes the wait below from any thread; destroyed (and so finished) before the multi
        // handle is cleaned up.
        std::stop_callback wake(stop, [multi = multi.get()] { curl_multi_wakeup(multi); });
        int running = 1;
        while (true) {
            if (stop.stop_requested()) {
                stopped = true;
                break;
            }
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
                outcome = CURLE_FAILED_INIT;
                break;
            }
            if (running == 0) {
                int queued = 0;
                while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued))
                    if (message->msg == CURLMSG_DONE)
                        outcome = message->data.result;
                break;
            }
            // libcurl's own time-outs end the transfer through curl_multi_perform; the poll only
            // waits for the socket, a wake-up, or at most a second.
            if (curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr) != CURLM_OK) {
                outcome = CURLE_FAILED_INIT;
                break;
            }
        }
    }
    curl_multi_remove_handle(multi.get(), h);

    std::string detail = error_text[0] != '\0' ? std::string(error_text) : std::string(curl_easy_strerror(outcome));
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == '.'))
        detail.pop_back();
    if (stopped)
        return tl::unexpected(failure(HttpFailureKind::Stopped, str_cat("The request to ", url, " was stopped.")));
    if (transfer.too_large)
        return tl::unexpected(failure(HttpFailureKind::TooLarge, str_cat("The reply from ", url, " is larger than ",
                                                                         options.max_response_bytes, " bytes.")));
    switch (outcome) {
    case CURLE_OK: break;
    case CURLE_OPERATION_TIMEDOUT: {
        curl_off_t connected_after = 0;
        curl_easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connected_after);
        if (connected_after == 0) {
            const auto limit = options.connect_timeout > std::chrono::milliseconds::zero()
                                   ? std::min(options.connect_timeout, options.total_timeout)
                                   : options.total_timeout;
            return tl::unexpected(failure(HttpFailureKind::TimedOut, str_cat("Could not connect to ", url, " within ",
                                                                             seconds_text(limit), ".")));
        }
        return tl::unexpected(failure(HttpFailureKind::TimedOut, str_cat("The request to ", url, " timed out after ",
                                                                         seconds_text(options.total_timeout), ".")));
    }
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
        return tl::unexpected(failure(HttpFailureKind::Connect, str_cat("Could not connect to ", url, ": ", detail, ".")));
    default:
        return tl::unexpected(failure(HttpFailureKind::Transfer, str_cat("The request to ", url, " failed: ", detail, ".")));
    }

    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    transfer.response.status = static_cast<int>(status);
    return std::move(transfer.response);
}

} // namespace ostrel::net

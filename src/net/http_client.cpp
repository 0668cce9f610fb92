/*
 * Carries a request from hop to hop until a reply's headers are in, then hands the running
 * transfer over as a stream. `create` sets up one libcurl handle, which copies of the client
 * share; `open` duplicates it for each hop, adds what that hop needs and pumps the transfer only
 * as far as the end of the headers. A followed redirect goes round the loop again with a new
 * exchange. `send` is `open` plus reading the stream to its end, so both share the same checks and
 * redirect handling.
 */
#include "net/http_client.hpp"

#include <mutex>

#include "net/connection_pool.hpp"
#include "net/curl_handles.hpp"
#include "net/http_exchange.hpp"
#include "net/http_status.hpp"
#include "net/pinned_host.hpp"
#include "net/redirect_rule.hpp"
#include "net/request_checks.hpp"
#include "net/transfer_options.hpp"
#include "net/url_parts.hpp"
#include "util/str_cat.hpp"

namespace ostrel::net {

std::string HttpResponse::status_text() const { return net::status_text(status); }

// The view points into this response's `headers`, so it must not outlive the response or a change
// to that list.
std::optional<std::string_view> HttpResponse::header(std::string_view name) const
{
    for (const auto& header : headers)
        if (same_header_name(header.name, name))
            return std::string_view(header.value);
    return std::nullopt;
}

// After `create` the options are only read, so `open` uses them without the mutex; the lock is for
// duplicating the handle.
struct HttpClient::Prototype {
    HttpClientOptions options;
    // The CURLOPT_RESOLVE entry of a pinned host; shared with the exchanges whose handles use it.
    std::shared_ptr<curl_slist> pinned_entry;
    std::mutex mutex; // libcurl handles are not to be read by two threads at once, not even to copy
    EasyHandle handle;
    std::shared_ptr<ConnectionPool> pool; // only for a client that keeps connections alive
};

Result<HttpClient> HttpClient::create(HttpClientOptions options)
{
    // libcurl takes a time-out of zero as no limit, so dropping the limit has to be asked for with
    // `no_total_timeout`.
    if (!options.no_total_timeout && options.total_timeout <= std::chrono::milliseconds::zero())
        return fail("the HTTP client cannot be set up: the total time-out must be positive");
    if (auto opened = curl::open_curl(); !opened)
        return fail("the HTTP client cannot be set up: ", opened.error().message());
    EasyHandle handle(curl::easy_init());
    if (!handle)
        return fail("the HTTP client cannot be set up: libcurl could not create a handle");
    OSTREL_TRY_VOID(set_client_options(handle.get(), options));
    auto prototype = std::make_shared<Prototype>();
    if (options.pinned)
        prototype->pinned_entry = OSTREL_TRY(pinned_resolve_entry(*options.pinned));
    // Moved only now because the handle's settings and the pinned entry above are still made from
    // `options`.
    prototype->options = std::move(options);
    prototype->handle = std::move(handle);
    if (prototype->options.keep_alive)
        prototype->pool = std::make_shared<ConnectionPool>();
    return HttpClient(std::move(prototype));
}

const HttpClientOptions& HttpClient::options() const { return m_prototype->options; }

namespace {

HttpFailure prepare_failure(const std::string& url)
{
    return http_failure(HttpFailureKind::Transfer, str_cat("The request to ", url, " could not be prepared."));
}

} // namespace

HttpResult<HttpStream> HttpClient::open(const HttpRequest& request, std::stop_token stop) const
{
    const HttpClientOptions options = request_options(m_prototype->options, request);
    if (auto refusal = request_refusal(request, options))
        return tl::unexpected(std::move(*refusal));
    if (stop.stop_requested())
        return tl::unexpected(stopped_failure(request.url));

    // Kept for the whole chain, so that each redirect is judged against the first address and not
    // the one before it.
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
            return tl::unexpected(http_failure(HttpFailureKind::Transfer, prepared.error().message()));

        if (m_prototype->pool) {
            exchange->pool = m_prototype->pool;
            // Taken from the hop's address, not the request's: after a redirect the connection may
            // belong to another host.
            exchange->authority = authority_of(hop.url);
            exchange->multi = exchange->pool->take(exchange->authority);
        }
        if (!exchange->multi)
            exchange->multi.reset(curl::multi_init());
        if (!exchange->multi || curl::multi_add_handle(exchange->multi.get(), exchange->easy.get()) != CURLM_OK) {
            // Freed here so that the exchange is not left holding a multi handle its easy handle
            // was never added to.
            exchange->multi.reset();
            return tl::unexpected(prepare_failure(hop.url));
        }

        // Returns once the headers are complete or the transfer is over; the body is left for the
        // stream's reads.
        const auto end = pump(*exchange, stop, kNoDeadline, [&] { return exchange->headers_done; });
        if (end == PumpEnd::Stopped)
            return tl::unexpected(stopped_failure(hop.url));
        if (!exchange->headers_done) {
            // The transfer ended without a libcurl error and yet without headers, so there is no
            // code to explain and it gets its own sentence.
            if (exchange->result == CURLE_OK)
                return tl::unexpected(
                    http_failure(HttpFailureKind::Transfer, str_cat("The request to ", hop.url, " ended without a reply.")));
            return tl::unexpected(transfer_failure(*exchange, options));
        }

        if (auto target = redirect_location(*exchange, options)) {
            // The limit is tested before the rule for the target. With `max_follows` 2, two
            // redirects are followed and a third one fails, even if its target would not have been
            // followed.
            if (followed >= options.redirects.max_follows)
                return tl::unexpected(
                    http_failure(HttpFailureKind::Redirects, str_cat("The request to ", request.url, " failed: too many redirects.")));
            if (is_followed_redirect(*target, options)) {
                ++followed;
                hop = redirected_hop(std::move(hop), exchange->status, std::move(*target), first_authority);
                continue;
            }
        }

        // The stream takes over the exchange and with it the running transfer. `stop` can be moved
        // because this path leaves the loop.
        auto state = std::make_unique<HttpStream::State>();
        state->options = options;
        state->exchange = std::move(exchange);
        state->stop = std::move(stop);
        state->url = hop.url;
        return HttpStream(std::move(state));
    }
}

// The stop token goes into the stream's state through `open`, so it covers reading the body as
// well as waiting for the headers.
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

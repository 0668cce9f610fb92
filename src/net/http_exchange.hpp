#pragma once

// One request and its reply on the wire, the client's and its streams' common ground. The reply's
// body is handed over one piece at a time: while a piece waits to be taken, libcurl is paused, so
// a slow reader holds at most one piece. The transfer is driven by `pump`, which a stop token wakes
// from any thread.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "net/connection_pool.hpp"
#include "net/curl_handles.hpp"
#include "net/http_client.hpp"

namespace ostrel::net {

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

    ~Exchange();
};

// libcurl's header and body callbacks of an exchange (its CURLOPT_HEADERDATA and CURLOPT_WRITEDATA).
std::size_t read_exchange_header(char* data, std::size_t size, std::size_t count, void* exchange);
std::size_t read_exchange_body(char* data, std::size_t size, std::size_t count, void* exchange);

struct HttpStream::State {
    HttpClientOptions options;
    std::unique_ptr<Exchange> exchange;
    std::stop_token stop;
    std::string url;
};

inline HttpFailure http_failure(HttpFailureKind kind, std::string message) { return HttpFailure{kind, std::move(message)}; }

HttpFailure stopped_failure(const std::string& url);
// The failure of a transfer that ended with `exchange.result`.
HttpFailure transfer_failure(const Exchange& exchange, const HttpClientOptions& options);

enum class PumpEnd : std::uint8_t { Ready, WaitOver, Stopped };

inline constexpr auto kNoDeadline = std::chrono::steady_clock::time_point::max();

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

} // namespace ostrel::net

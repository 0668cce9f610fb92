#include "net/http_exchange.hpp"

#include <cctype>
#include <string_view>

#include <fmt/format.h>

#include "util/str_cat.hpp"

namespace ostrel::net {

namespace {

std::string seconds_text(std::chrono::milliseconds duration)
{
    return fmt::format("{:g} s", static_cast<double>(duration.count()) / 1000.0);
}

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

} // namespace

std::size_t read_exchange_header(char* data, std::size_t size, std::size_t count, void* user)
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

std::size_t read_exchange_body(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& exchange = *static_cast<Exchange*>(user);
    if (!exchange.pending.empty()) {
        exchange.paused = true;
        return CURL_WRITEFUNC_PAUSE; // libcurl keeps these bytes and offers them again on resume
    }
    exchange.pending.assign(data, size * count);
    return size * count;
}

Exchange::~Exchange()
{
    if (multi && easy)
        curl::multi_remove_handle(multi.get(), easy.get()); // the connection stays in multi's cache
    // Only a reply read to its end leaves a connection fit for the next request; one stopped
    // or failed half way is closed with its multi handle.
    if (pool && multi && done && result == CURLE_OK && !authority.empty())
        pool->give_back(authority, std::move(multi));
}

HttpFailure stopped_failure(const std::string& url)
{
    return http_failure(HttpFailureKind::Stopped, str_cat("The request to ", url, " was stopped."));
}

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
                return http_failure(HttpFailureKind::TimedOut,
                                    str_cat("Could not connect to ", url, " within ", seconds_text(limit), "."));
            return http_failure(HttpFailureKind::TimedOut, str_cat("Could not connect to ", url, "."));
        }
        curl_off_t elapsed_us = 0;
        curl::easy_getinfo(h, CURLINFO_TOTAL_TIME_T, &elapsed_us);
        const bool total_passed = !options.no_total_timeout &&
                                  std::chrono::microseconds(elapsed_us) >= options.total_timeout - std::chrono::milliseconds(50);
        if (options.stall_timeout.count() > 0 && !total_passed)
            return http_failure(HttpFailureKind::TimedOut, str_cat("The transfer from ", url, " stalled: no data for ",
                                                                   options.stall_timeout.count(), " s."));
        return http_failure(HttpFailureKind::TimedOut, str_cat("The request to ", url, " timed out after ",
                                                               seconds_text(options.total_timeout), "."));
    }
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
        return http_failure(HttpFailureKind::Connect, str_cat("Could not connect to ", url, ": ", detail, "."));
    default:
        return http_failure(HttpFailureKind::Transfer, str_cat("The request to ", url, " failed: ", detail, "."));
    }
}

} // namespace ostrel::net

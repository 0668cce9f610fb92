/*
 * Reads single parts of an address through libcurl's URL parser, so that checks and transfers see
 * the same host. The other readers go through url_part, which parses the text afresh on each call,
 * and they lower the case so results can be compared directly.
 */
#include "net/url_parts.hpp"

#include <memory>

#include "net/http_client.hpp"
#include "util/str_cat.hpp"
#include "util/text_case.hpp"

namespace ostrel::net {

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl::url_cleanup(url); }
};

} // namespace

std::optional<std::string> url_part(std::string_view text, CURLUPart what, unsigned int flags)
{
    if (!curl::open_curl())
        return std::nullopt; // without the library no address can be read, and none is used
    std::unique_ptr<CURLU, UrlDeleter> url(curl::url());
    // The view need not end in a zero byte, which url_set relies on. With flags 0 an address
    // without a scheme is refused, not guessed at.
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

std::string authority_of(std::string_view url)
{
    const auto host = url_part(url, CURLUPART_HOST);
    const auto port = url_part(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
    return host && port ? str_cat(ascii_lowercase(*host), ":", *port) : std::string();
}

std::string bracketed_host(std::string_view host)
{
    // "::1" becomes "[::1]", while "[::1]" and "example.com" stay as they are.
    if (host.find(':') != std::string_view::npos && !host.starts_with('['))
        return str_cat("[", host, "]");
    return std::string(host);
}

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
    // A scheme counts only when a host can be read too.
    if (!scheme || scheme->empty() || !url_part(url, CURLUPART_HOST))
        return std::nullopt;
    return ascii_lowercase(std::move(*scheme));
}

} // namespace ostrel::net

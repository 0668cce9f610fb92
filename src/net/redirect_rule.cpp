#include "net/redirect_rule.hpp"

#include "net/http_exchange.hpp"
#include "net/url_parts.hpp"

namespace ostrel::net {

namespace {

bool is_redirect_status(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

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

bool is_followed_redirect(const std::string& target, const HttpClientOptions& options)
{
    const auto host = url_host(target);
    return url_scheme(target) == "https" && host &&
           (options.redirects.only_host.empty() || *host == options.redirects.only_host);
}

Hop redirected_hop(Hop hop, int status, std::string target, const std::string& first_authority)
{
    if (status == 303 || ((status == 301 || status == 302) && hop.method == "POST")) {
        hop.method = "GET";
        hop.body = {};
    }
    hop.keep_sensitive = hop.keep_sensitive && authority_of(target) == first_authority;
    hop.url = std::move(target);
    return hop;
}

} // namespace ostrel::net

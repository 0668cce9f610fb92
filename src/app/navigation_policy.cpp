/*
 * Cuts a URL into scheme and host by text search alone, and bases the navigation decision and both
 * refusal messages on those two parts.
 */
#include "app/navigation_policy.hpp"

#include <algorithm>
#include <cctype>

#include "util/log.hpp"
#include "util/text_case.hpp"

namespace ostrel {

namespace {

} // namespace

UrlParts url_scheme_and_host(std::string_view url)
{
    UrlParts parts;
    auto colon = url.find(':');
    if (colon == std::string_view::npos)
        return parts;
    parts.scheme = ascii_lowercase(url.substr(0, colon));
    auto rest = url.substr(colon + 1);
    // "about:blank" ends here, with a scheme and an empty host.
    if (!rest.starts_with("//"))
        return parts;
    rest.remove_prefix(2);
    auto authority = rest.substr(0, std::min(rest.find_first_of("/?#"), rest.size()));
    if (auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    // An IPv6 address contains colons, so it is cut at the bracket before the port search:
    // "[::1]:80" gives "[::1]".
    if (authority.starts_with('[')) {
        auto close = authority.find(']');
        parts.host = ascii_lowercase(authority.substr(0, close == std::string_view::npos ? authority.size() : close + 1));
        return parts;
    }
    parts.host = ascii_lowercase(authority.substr(0, std::min(authority.find(':'), authority.size())));
    return parts;
}

bool navigation_allowed(std::string_view url)
{
    auto parts = url_scheme_and_host(url);
    if (parts.scheme == kAssetScheme || parts.scheme == "about")
        return true;
    if ((parts.scheme == "http" || parts.scheme == "https") && parts.host == kLocalPageHost)
        return true;
    log::get("ostrel_lib")->warn("navigation refused: {}://{}", parts.scheme, parts.host);
    return false;
}

void refuse_new_window(std::string_view url)
{
    auto parts = url_scheme_and_host(url);
    log::get("ostrel_lib")->warn("new window refused: {}://{}", parts.scheme, parts.host);
}

} // namespace ostrel

#include "net/pinned_host.hpp"

#include <string>

#include "net/url_parts.hpp"
#include "util/str_cat.hpp"
#include "util/text_case.hpp"

namespace ostrel::net {

Result<std::shared_ptr<curl_slist>> pinned_resolve_entry(const HttpClientOptions::PinnedHost& pinned)
{
    if (pinned.host.empty() || pinned.addresses.empty())
        return fail("the HTTP client cannot be set up: a pinned host needs a name and at least one address");
    std::string entry = str_cat(bracketed_host(pinned.host), ":", pinned.port, ":");
    for (std::size_t index = 0; index < pinned.addresses.size(); ++index)
        entry += str_cat(index == 0 ? "" : ",", bracketed_host(pinned.addresses[index]));
    curl_slist* list = curl::slist_append(nullptr, entry.c_str());
    if (!list)
        return fail("the HTTP client cannot be set up: libcurl could not hold the pinned addresses");
    return std::shared_ptr<curl_slist>(list, [](curl_slist* held) { curl::slist_free_all(held); });
}

bool is_on_pinned_host(std::string_view url, const HttpClientOptions::PinnedHost& pinned)
{
    const auto host = url_host(url);
    const auto port = url_part(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
    const std::string expected_host = ascii_lowercase(bracketed_host(pinned.host));
    return host && port && *host == expected_host && *port == std::to_string(pinned.port);
}

} // namespace ostrel::net

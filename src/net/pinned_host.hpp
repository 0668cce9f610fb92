#pragma once

// A client pinned to one host (HttpClientOptions::pinned): its connections go to the addresses
// checked before the request, never to what the name resolves to later, and a request to any
// other host or port is refused before anything is sent.

#include <memory>
#include <string_view>

#include "net/curl_library.hpp"
#include "net/http_client.hpp"
#include "util/result.hpp"

namespace ostrel::net {

// libcurl's CURLOPT_RESOLVE entry of the host, "host:port:address[,address...]" (IPv6 in
// brackets), shared with the exchanges whose handles point at it. Fails on a host without a name
// or addresses.
Result<std::shared_ptr<curl_slist>> pinned_resolve_entry(const HttpClientOptions::PinnedHost& pinned);

// Whether `url` is on the pinned host and port.
bool is_on_pinned_host(std::string_view url, const HttpClientOptions::PinnedHost& pinned);

} // namespace ostrel::net

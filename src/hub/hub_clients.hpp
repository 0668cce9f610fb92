#pragma once

// The three HTTP client profiles of the hub. All are https only, follow redirects to https only
// (our own loop, see net/http_client.hpp) and never carry a bearer token to another host than
// the request's own; each command builds its own clients.
// - API client (search, model information, tree listings): user agent, connect 10 s, whole
//   request 30 s; a redirect is followed only to the hub's own host, at most four in a chain (a
//   fifth fails with "too many redirects"); a redirect elsewhere comes back as its 3xx.
// - Header client (the first bytes of a model file): user agent, connect 10 s, whole request
//   60 s, up to ten redirects to any https host (the hub's storage).
// - Download client (whole model files): no user agent, connect 15 s, no limit on the whole
//   transfer but a stall rule (no data for 60 s), up to ten redirects to any https host.

#include <string_view>

#include "hub/hub_site.hpp"
#include "net/http_client.hpp"
#include "net/product_user_agent.hpp"
#include "util/result.hpp"

namespace ostrel::hub {

inline constexpr std::string_view kHubUserAgent = net::kProductUserAgent;

// The API client, or "building Hugging Face client".
Result<net::HttpClient> build_hf_client(const HubSite& site);
Result<net::HttpClient> build_header_client(const HubSite& site);
Result<net::HttpClient> build_download_client(const HubSite& site);

// The profiles' settings (for the clients above and their tests).
net::HttpClientOptions hf_client_options(const HubSite& site);
net::HttpClientOptions header_client_options(const HubSite& site);
net::HttpClientOptions download_client_options(const HubSite& site);

} // namespace ostrel::hub

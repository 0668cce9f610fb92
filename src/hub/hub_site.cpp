/*
 * Builds the hub's addresses by joining text to the configured origin.
 */
#include "hub/hub_site.hpp"

#include "net/http_client.hpp"
#include "util/str_cat.hpp"

namespace ostrel::hub {

std::string HubSite::url(std::string_view path_and_query) const { return str_cat(origin, path_and_query); }

HubSite hub_site(const net::RemoteOrigins& origins)
{
    HubSite site;
    site.origin = origins.hub;
    // An origin without a readable host leaves the host empty instead of failing here.
    site.host = net::url_host(origins.hub).value_or(std::string());
    site.ca_file = origins.hub_ca_file;
    return site;
}

std::string file_download_address(const HubSite& site, std::string_view repo, std::string_view revision, std::string_view file)
{
    // The parts are inserted as given, without percent-encoding.
    return site.url(str_cat("/", repo, "/resolve/", revision, "/", file, "?download=true"));
}

} // namespace ostrel::hub

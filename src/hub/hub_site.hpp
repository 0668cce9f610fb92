#pragma once

// Where the model hub is: its origin (https and one fixed host in `build/ostrel`; a loopback fake
// in tests), the host every hub address is held to, and the extra trusted roots of a test hub.
// Made from the RemoteOrigins service; commands build it per call.

#include <string>
#include <string_view>

#include "net/remote_origins.hpp"

namespace ostrel::hub {

struct HubSite {
    std::string origin;  // "https://huggingface.co", no trailing slash
    std::string host;    // lower case, without port: "huggingface.co"
    std::string ca_file; // empty: the system's roots alone

    // The origin followed by `path_and_query` (which starts with "/").
    std::string url(std::string_view path_and_query) const;
};

HubSite hub_site(const net::RemoteOrigins& origins);

// "<origin>/<repo>/resolve/<revision>/<file>?download=true": where a whole model file is fetched,
// and the `source_url` its installed sidecar keeps.
std::string file_download_address(const HubSite& site, std::string_view repo, std::string_view revision, std::string_view file);

} // namespace ostrel::hub

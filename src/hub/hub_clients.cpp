#include "hub/hub_clients.hpp"

#include "util/log.hpp"

namespace ostrel::hub {

using namespace std::chrono_literals;

namespace {

net::HttpClientOptions common_options(const HubSite& site)
{
    net::HttpClientOptions options;
    options.https_only = true;
    options.extra_ca_file = site.ca_file;
    return options;
}

Result<net::HttpClient> build(net::HttpClientOptions options, std::string_view what)
{
    auto client = net::HttpClient::create(std::move(options));
    if (!client) {
        log::get("ostrel_lib::hub")->warn("[hub] {}: {}", what, client.error().message());
        return fail(what);
    }
    return std::move(*client);
}

} // namespace

net::HttpClientOptions hf_client_options(const HubSite& site)
{
    auto options = common_options(site);
    options.user_agent = std::string(kHubUserAgent);
    options.connect_timeout = 10s;
    options.total_timeout = 30s;
    options.redirects = {4, site.host};
    return options;
}

net::HttpClientOptions header_client_options(const HubSite& site)
{
    auto options = common_options(site);
    options.user_agent = std::string(kHubUserAgent);
    options.connect_timeout = 10s;
    options.total_timeout = 60s;
    options.redirects = {10, {}};
    return options;
}

net::HttpClientOptions download_client_options(const HubSite& site)
{
    auto options = common_options(site);
    options.connect_timeout = 15s;
    options.no_total_timeout = true;
    options.stall_timeout = 60s;
    options.redirects = {10, {}};
    return options;
}

Result<net::HttpClient> build_hf_client(const HubSite& site) { return build(hf_client_options(site), "building Hugging Face client"); }

Result<net::HttpClient> build_header_client(const HubSite& site)
{
    return build(header_client_options(site), "building the GGUF header client");
}

Result<net::HttpClient> build_download_client(const HubSite& site)
{
    return build(download_client_options(site), "building the download client");
}

} // namespace ostrel::hub

#include "app/shell_context.hpp"

#include "app/command_body_limits.hpp"

#include "app/navigation_policy.hpp"

#include <stdexcept>

namespace ostrel {

namespace {

// Hosts of the maker's services are deployment settings. The maker's API (the cloud proxy's origin)
// and the authentication backend's origin live in net/remote_origins.hpp, where a test build may
// move them to loopback fakes.
constexpr const char* kApiHost = "https://api.ostrel.app";
constexpr const char* kWebSite = "https://ostrel.app";
constexpr const char* kCdnHost = "https://cdn.ostrel.app";
// The public key update packages must be signed with: Base64 of a minisign public-key file. The
// release key is the maker's and is set when a release is built; without it the updater refuses
// every package.
constexpr const char* kUpdatePublicKey = "";
// The authentication backend's publishable key: a public client key, safe to ship in the page.
constexpr const char* kAuthPublishableKey = "sb_publishable_Q7vLx2mR9tKc4HwN8pZa_3fYdE6uBsJ";

// The web-socket form of an http(s) origin, for the backend's live channel.
std::string socket_origin(const std::string& origin)
{
    if (origin.starts_with("https://"))
        return str_cat("wss://", origin.substr(8));
    if (origin.starts_with("http://"))
        return str_cat("ws://", origin.substr(7));
    return origin;
}

// The update endpoints in the order they are tried: the maker's API answers for one platform and
// version, the web site and the CDN hold the static manifest. A test build's loopback feed takes
// their places, the first origin the API's endpoint.
nlohmann::ordered_json update_endpoints(const net::RemoteOrigins& origins)
{
    const char* const kApiPath = "/updates/{{target}}/{{arch}}/{{current_version}}";
    if (origins.update_feeds.empty())
        return {str_cat(kApiHost, kApiPath), str_cat(kWebSite, "/latest.json"), str_cat(kCdnHost, "/latest.json")};
    auto endpoints = nlohmann::ordered_json::array();
    for (std::size_t index = 0; index < origins.update_feeds.size(); ++index)
        endpoints.push_back(str_cat(origins.update_feeds[index], index == 0 ? kApiPath : "/latest.json"));
    return endpoints;
}

std::string content_security_policy(const net::RemoteOrigins& origins, const std::vector<std::string_view>& script_hashes)
{
    std::string script_src = "script-src 'self'";
    for (auto hash : script_hashes)
        script_src += str_cat(" ", hash);
    return str_cat("default-src 'self'; ",
                   "connect-src 'self' ", origins.cloud, " ", kWebSite, " ", kCdnHost, " ", origins.auth, " ",
                   socket_origin(origins.auth), " ipc: http://ipc.localhost; ",
                   "img-src 'self' data: blob: asset: http://asset.localhost; ",
                   "style-src 'self' 'unsafe-inline'; ",
                   script_src, "; ",
                   "font-src 'self' data:; ",
                   "object-src 'none'; ",
                   "base-uri 'self'; ",
                   "frame-src 'none'; ",
                   "form-action 'self' ", kApiHost);
}

} // namespace

std::string deployment_script(const net::RemoteOrigins& origins)
{
    const nlohmann::ordered_json record = {
        {"apiUrl", origins.cloud}, {"authUrl", origins.auth}, {"authPublishableKey", kAuthPublishableKey}};
    return str_cat("window.__ostrelDeployment = Object.freeze(", record.dump(), ");\n");
}

ShellContext build_shell_context(std::vector<EmbeddedAsset> asset_table, const net::RemoteOrigins& origins,
                                 const std::vector<std::string_view>& script_hashes)
{
    ShellContext context;
    context.product_name = "ostrel";
    context.version = "1.6.1";
    context.identifier = "com.ostrel.app";
    context.main_window.label = "main";
    context.main_window.title = "ostrel - AI Markdown workspace";
    context.main_window.start_url = str_cat(kAssetScheme, "://app/index.html");
    context.main_window.width = 1400;
    context.main_window.height = 900;
    context.main_window.min_width = 800;
    context.main_window.min_height = 600;
    context.main_window.body_limits = command_body_limit;
    context.create_main_window_at_startup = false;
    context.content_security_policy = content_security_policy(origins, script_hashes);
    context.plugin_settings = {
        {"deep-link", {{"desktop", {{"schemes", {"ostrel"}}}}, {"mobile", nlohmann::ordered_json::array()}}},
        {"shell", {{"open", "^https://.+"}}},
        {"updater",
         {{"endpoints", update_endpoints(origins)},
          {"pubkey", kUpdatePublicKey},
          {"windows", {{"installMode", "passive"}}}}},
    };
    context.assets = std::make_unique<EmbeddedAssets>(std::move(asset_table));
    if (!context.assets->add_generated(kDeploymentScriptPath, "text/javascript", deployment_script(origins)))
        throw std::runtime_error("the page's deployment settings could not be compressed");
    return context;
}

std::vector<std::string> shell_plugins(DistributionChannel channel)
{
    std::vector<std::string> plugins = {"single-instance", "dialog", "deep-link", "shell-open", "clipboard", "process"};
    if (channel == DistributionChannel::Direct)
        plugins.emplace_back("updater");
    plugins.emplace_back("window-state");
    return plugins;
}

} // namespace ostrel

#include "app/shell_context.hpp"

#include "app/navigation_policy.hpp"

namespace ostrel {

namespace {

// Hosts of the maker's services are deployment settings.
constexpr const char* kApiHost = "https://api.ostrel.app";
constexpr const char* kWebSite = "https://ostrel.app";
constexpr const char* kCdnHost = "https://cdn.ostrel.app";
constexpr const char* kAuthHost = "auth.ostrel.app";

std::string content_security_policy()
{
    return str_cat("default-src 'self'; ",
                   "connect-src 'self' ", kApiHost, " ", kWebSite, " ", kCdnHost, " https://", kAuthHost, " wss://",
                   kAuthHost, " ipc: http://ipc.localhost; ",
                   "img-src 'self' data: blob: asset: http://asset.localhost; ",
                   "style-src 'self' 'unsafe-inline'; ",
                   "script-src 'self'; ",
                   "font-src 'self' data:; ",
                   "object-src 'none'; ",
                   "base-uri 'self'; ",
                   "frame-src 'none'; ",
                   "form-action 'self' ", kApiHost);
}

} // namespace

ShellContext build_shell_context(std::vector<EmbeddedAsset> asset_table)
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
    context.create_main_window_at_startup = false;
    context.content_security_policy = content_security_policy();
    context.plugin_settings = {
        {"deep-link", {{"desktop", {{"schemes", {"ostrel"}}}}, {"mobile", nlohmann::ordered_json::array()}}},
        {"shell", {{"open", "^https://.+"}}},
        {"updater",
         {{"endpoints",
           {str_cat(kApiHost, "/updates/{{target}}/{{arch}}/{{current_version}}"), str_cat(kWebSite, "/latest.json"),
            str_cat(kCdnHost, "/latest.json")}}}},
    };
    context.assets = std::make_unique<EmbeddedAssets>(std::move(asset_table));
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

#pragma once

// The fixed description of the application that the shell needs before it opens a window: identity,
// the main window's entry, the content-security policy, the plug-in settings and the page's files.
// All constants of the executable; built once at start-up on a thread of its own.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/distribution_channel.hpp"
#include "net/remote_origins.hpp"
#include "shell/app_window.hpp"
#include "shell/embedded_assets.hpp"

namespace ostrel {

struct ShellContext {
    std::string product_name;
    std::string version;
    std::string identifier;
    MainWindowConfig main_window;
    bool create_main_window_at_startup = false; // start-up creates it last, after every service
    std::string content_security_policy;
    nlohmann::ordered_json plugin_settings;
    std::unique_ptr<EmbeddedAssets> assets;
};

// Puts the context together around the embedded page files. The maker's API and the
// authentication backend are taken from `origins` (the built-in ones, or a test build's loopback
// fakes): the content-security policy lets the page reach them, and the generated page file
// "/deployment.js" tells the page where they are (see kDeploymentScriptPath). The policy's
// script-src names `script_hashes` (the table's scripts, see embedded_script_hashes) beside 'self'.
ShellContext build_shell_context(std::vector<EmbeddedAsset> asset_table, const net::RemoteOrigins& origins,
                                 const std::vector<std::string_view>& script_hashes = {});

// The page file that sets `window.__ostrelDeployment` to {apiUrl, authUrl, authPublishableKey}.
inline constexpr const char* kDeploymentScriptPath = "/deployment.js";

// The script's text for `origins`.
std::string deployment_script(const net::RemoteOrigins& origins);

// The shell's plug-ins in the order they are added; the updater only for a direct install.
std::vector<std::string> shell_plugins(DistributionChannel channel);

} // namespace ostrel

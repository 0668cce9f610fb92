#pragma once

// What the updater works with: the feed's endpoints, tried in order, the public key update packages
// must be signed with, and the program it updates. The endpoints and the key are deployment
// settings of the shell context; a build without a key refuses every package.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::updater {

struct UpdaterConfig {
    // With "{{target}}", "{{arch}}" and "{{current_version}}" to be filled in.
    std::vector<std::string> endpoints;
    // Base64 of the minisign public-key file; empty: no package can be verified.
    std::string public_key;
    std::string current_version;
    std::string target = "linux";
    std::string arch; // the machine's, as uname names it ("x86_64", "aarch64")
    // The folder the program runs from, replaced whole by an update, and the program's file name in it.
    std::filesystem::path program_folder;
    std::string program_name;
    // Where downloads are kept until they are installed.
    std::filesystem::path staging_folder;
    // Only a test build: http addresses on a loopback host count like https ones.
    bool allow_loopback_http = false;
    // Only a test build: the install's step after which the program kills itself.
    std::optional<std::uint64_t> install_killed_at;
};

// True when the build can update itself: it has a feed to ask and a key to verify packages with.
// A build without either never asks any host.
bool can_update(const UpdaterConfig& config);

// The machine's architecture as uname reports it.
std::string machine_arch();

// `endpoint` with its placeholders filled in from `config`.
std::string expand_endpoint(const std::string& endpoint, const UpdaterConfig& config);

// True when the updater may fetch `url`: https, or with allow_loopback_http an http address on
// 127.x.x.x, [::1] or localhost.
bool update_url_allowed(const std::string& url, const UpdaterConfig& config);

} // namespace ostrel::updater

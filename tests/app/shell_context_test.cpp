/*
 * Checks what build_shell_context derives from a list of assets and a set of remote origins: the
 * content security policy, the generated deployment script and the updater's settings. Tests with
 * moved origins change a copy of the built-in set and build a context from it. One helper inflates
 * the deployment script from the context's assets, the other works out a script's policy source
 * from its bytes. The last test drives EmbeddedAssets without a context.
 */
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "app/shell_context.hpp"
#include "shell/embedded_script_hashes.hpp"
#include "util/base64.hpp"
#include "util/content_hash.hpp"

namespace ostrel {
namespace {

std::string deployment_file(const ShellContext& context)
{
    const EmbeddedAsset* asset = context.assets->find(kDeploymentScriptPath);
    return asset == nullptr ? std::string() : EmbeddedAssets::inflate(*asset);
}

TEST(ShellContextTest, ThePageLearnsItsServicesFromTheDeploymentFileAndThePolicyLetsItReachThem)
{
    // The asset list is empty here, so the script read back below can only have been added by
    // build_shell_context.
    const ShellContext shipped = build_shell_context({}, net::built_in_remote_origins());
    EXPECT_NE(shipped.content_security_policy.find("connect-src 'self' https://api.ostrel.app "), std::string::npos);
    EXPECT_NE(shipped.content_security_policy.find(" https://auth.ostrel.app wss://auth.ostrel.app "), std::string::npos);
    const std::string script = deployment_file(shipped);
    // regex_match has to cover the whole text, so anything before the assignment or after the
    // final newline fails. The key is checked for its form, not its value.
    EXPECT_TRUE(std::regex_match(script, std::regex(R"(window\.__ostrelDeployment = Object\.freeze\(\{"apiUrl":"https://api\.ostrel\.app","authUrl":"https://auth\.ostrel\.app","authPublishableKey":"sb_publishable_[A-Za-z0-9_]{31}"\}\);\n)")))
        << script;

    // A test build's loopback fakes take the place of both services, in the policy and in the file.
    net::RemoteOrigins moved = net::built_in_remote_origins();
    moved.cloud = "http://127.0.0.1:5";
    moved.auth = "http://127.0.0.1:6";
    const ShellContext testing = build_shell_context({}, moved);
    // The closing space ends the origin: without it, a policy that named port 50 would also match
    // port 5.
    EXPECT_NE(testing.content_security_policy.find("connect-src 'self' http://127.0.0.1:5 "), std::string::npos);
    EXPECT_NE(testing.content_security_policy.find(" http://127.0.0.1:6 ws://127.0.0.1:6 "), std::string::npos);
    EXPECT_EQ(testing.content_security_policy.find("auth.ostrel.app"), std::string::npos);
    EXPECT_NE(deployment_file(testing).find(R"("apiUrl":"http://127.0.0.1:5","authUrl":"http://127.0.0.1:6")"), std::string::npos);
}

// "'sha256-" + Base64 of the SHA-256 of `bytes` + "'", worked out here from the hexadecimal digest.
std::string hash_source(std::string_view bytes)
{
    const std::string hex = sha256_hex(bytes);
    // Two hexadecimal digits make one byte ("ff" becomes 255), so 64 digits give 32 bytes. Base64
    // over the digits' text would give a different source.
    std::string digest;
    for (std::size_t at = 0; at < hex.size(); at += 2)
        digest += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
    return "'sha256-" + encode_base64(digest) + "'";
}

TEST(ShellContextTest, ThePolicyNamesTheHashOfEveryScriptOfThePage)
{
    const ShellContext context = build_shell_context(embedded_asset_table(), net::built_in_remote_origins(), embedded_script_hashes());
    const std::string& policy = context.content_security_policy;
    const auto begin = policy.find("script-src 'self' ");
    ASSERT_NE(begin, std::string::npos) << policy;
    // Cut down to one directive, so a hash elsewhere in the policy does not count. Without a
    // closing semicolon the length is huge and substr stops at the policy's end.
    const std::string script_src = policy.substr(begin, policy.find(';', begin) - begin);
    std::size_t scripts = 0;
    for (const auto& asset : embedded_asset_table()) {
        if (!asset.path.ends_with(".js") && !asset.path.ends_with(".mjs"))
            continue;
        ++scripts;
        EXPECT_NE(script_src.find(" " + hash_source(EmbeddedAssets::inflate(asset))), std::string::npos) << asset.path;
    }
    EXPECT_GT(scripts, 10u) << "the page's main script and its parts loaded on demand";
    std::size_t named = 0;
    for (auto at = script_src.find("'sha256-"); at != std::string::npos; at = script_src.find("'sha256-", at + 1))
        ++named;
    // Each script's hash was found above, so an equal count also rules out a source that belongs
    // to no script, provided no two scripts have the same bytes.
    EXPECT_EQ(named, scripts);
    // Style sources stay as they were: the page has no style hashes.
    EXPECT_NE(policy.find("style-src 'self' 'unsafe-inline'; "), std::string::npos);
}

TEST(ShellContextTest, TheUpdaterGetsItsEndpointsInOrderAndNoBuiltInKey)
{
    using Json = nlohmann::ordered_json;
    const ShellContext shipped = build_shell_context({}, net::built_in_remote_origins());
    const auto& updater = shipped.plugin_settings.at("updater");
    EXPECT_EQ(updater.at("endpoints"), Json::array({"https://api.ostrel.app/updates/{{target}}/{{arch}}/{{current_version}}",
                                                    "https://ostrel.app/latest.json", "https://cdn.ostrel.app/latest.json"}));
    // The release key is the maker's: this build has none, so every package is refused.
    EXPECT_EQ(updater.at("pubkey"), "");

    net::RemoteOrigins moved = net::built_in_remote_origins();
    moved.update_feeds = {"http://127.0.0.1:7", "http://127.0.0.1:8"};
    // The first feed gets the path with placeholders, the second the plain file name. The
    // placeholders stay as text, double braces included.
    EXPECT_EQ(build_shell_context({}, moved).plugin_settings.at("updater").at("endpoints"),
              Json::array({"http://127.0.0.1:7/updates/{{target}}/{{arch}}/{{current_version}}", "http://127.0.0.1:8/latest.json"}));
}

TEST(ShellContextTest, AGeneratedFileTakesThePlaceOfABuiltOneAndKeepsTheOthersFound)
{
    EmbeddedAssets assets({});
    // The names arrive out of order and /a.js comes twice: its second text must win without adding
    // an entry or hiding its neighbours.
    ASSERT_TRUE(assets.add_generated("/b.js", "text/javascript", "b"));
    ASSERT_TRUE(assets.add_generated("/a.js", "text/javascript", "first"));
    ASSERT_TRUE(assets.add_generated("/c.js", "text/javascript", "c"));
    ASSERT_TRUE(assets.add_generated("/a.js", "text/javascript", "second"));
    EXPECT_EQ(assets.size(), 3u);
    for (const auto& [path, text] : {std::pair{"/a.js", "second"}, {"/b.js", "b"}, {"/c.js", "c"}}) {
        const EmbeddedAsset* asset = assets.find(path);
        ASSERT_NE(asset, nullptr) << path;
        EXPECT_EQ(EmbeddedAssets::inflate(*asset), text);
        EXPECT_EQ(asset->mime, "text/javascript");
    }
}

} // namespace
} // namespace ostrel

/*
 * Checks which addresses may replace the program's remote services when it is pointed at local
 * fakes. The first test works in process: it feeds single addresses to the loopback parser, then
 * gives the origin reader a lookup over a small map, so the test sets no real environment
 * variable. A variable that is not set leaves the built-in origin, and a refused one gives an
 * error that begins with the variable's name. The second test starts two built programs with the
 * same directories and compares their exit codes and output.
 */
#include <cstdlib>
#include <map>

#include <gtest/gtest.h>

#include "net/remote_origins.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::net {
namespace {

TEST(RemoteOrigins, OnlyLoopbackOriginsAreAcceptedForTests)
{
    const std::pair<const char*, const char*> accepted[] = {
        {"http://127.0.0.1:8123", "http://127.0.0.1:8123"},
        {"http://127.0.0.1:8123/", "http://127.0.0.1:8123"},
        {"https://127.1.2.3", "https://127.1.2.3"},
        {"http://[::1]:9000", "http://[::1]:9000"},
    };
    for (const auto& [text, origin] : accepted) {
        auto parsed = loopback_origin(text);
        ASSERT_TRUE(parsed) << text << ": " << parsed.error().message();
        EXPECT_EQ(*parsed, origin);
    }
    for (const char* text : {"https://api.example.com", "http://10.0.0.1:80", "http://localhost:80", "http://128.0.0.1",
                             "ftp://127.0.0.1", "http://127.0.0.1:80/api", "http://user@127.0.0.1:80",
                             "http://127.0.0.1:80?x=1", "http://[::2]:80", "127.0.0.1:80", "http://127.0.0.1.example.com"}) {
        auto parsed = loopback_origin(text);
        ASSERT_FALSE(parsed) << text;
        EXPECT_EQ(parsed.error().message(),
                  std::string("an http or https origin on a loopback address (127.0.0.1 or [::1]) was expected, not \"") + text + "\"");
    }

    // The returned function owns a copy of the map, and the pointers it hands out point into that
    // copy. They stay valid as long as the function object does, which for the temporaries below
    // is the end of the full expression.
    auto lookup = [](std::map<std::string, std::string> env) {
        return [env](const char* name) -> const char* {
            auto found = env.find(name);
            return found == env.end() ? nullptr : found->second.c_str();
        };
    };
    EXPECT_EQ(test_remote_origins(lookup({}))->cloud, kCloudProxyOrigin);
    EXPECT_EQ(test_remote_origins(lookup({{"OSTREL_TEST_CLOUD_ORIGIN", ""}}))->cloud, kCloudProxyOrigin);
    EXPECT_EQ(test_remote_origins(lookup({{"OSTREL_TEST_CLOUD_ORIGIN", "http://127.0.0.1:5/"}}))->cloud, "http://127.0.0.1:5");
    auto refused = test_remote_origins(lookup({{"OSTREL_TEST_CLOUD_ORIGIN", "https://evil.example"}}));
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().message().starts_with("OSTREL_TEST_CLOUD_ORIGIN: an http or https origin"));

    // The hub: https on a loopback address, and the fake's CA file beside it.
    const auto shipped = test_remote_origins(lookup({}));
    EXPECT_EQ(shipped->hub, kModelHubOrigin);
    EXPECT_EQ(shipped->hub_ca_file, "");
    // The variables are independent of each other: moving the hub leaves the cloud origin as built
    // in.
    const auto moved = test_remote_origins(lookup({{"OSTREL_TEST_HUB_ORIGIN", "https://127.0.0.1:7/"}, {"OSTREL_TEST_HUB_CA_FILE", "/t/ca.pem"}}));
    ASSERT_TRUE(moved) << moved.error().message();
    EXPECT_EQ(moved->hub, "https://127.0.0.1:7");
    EXPECT_EQ(moved->hub_ca_file, "/t/ca.pem");
    EXPECT_EQ(moved->cloud, kCloudProxyOrigin);
    EXPECT_TRUE(test_remote_origins(lookup({{"OSTREL_TEST_HUB_ORIGIN", "https://hub.example"}}))
                    .error().message().starts_with("OSTREL_TEST_HUB_ORIGIN: an http or https origin on a loopback address"));
    // The authentication backend the page signs in against.
    EXPECT_EQ(shipped->auth, kAuthOrigin);
    EXPECT_EQ(test_remote_origins(lookup({{"OSTREL_TEST_AUTH_ORIGIN", "http://127.0.0.1:8/"}}))->auth, "http://127.0.0.1:8");
    EXPECT_TRUE(test_remote_origins(lookup({{"OSTREL_TEST_AUTH_ORIGIN", "https://auth.example"}}))
                    .error().message().starts_with("OSTREL_TEST_AUTH_ORIGIN: an http or https origin on a loopback address"));
    // This address passes the loopback rule, which accepts http, and then fails a second rule that
    // holds for the hub alone and has its own message.
    EXPECT_EQ(test_remote_origins(lookup({{"OSTREL_TEST_HUB_ORIGIN", "http://127.0.0.1:7"}})).error().message(),
              "OSTREL_TEST_HUB_ORIGIN: the hub is reached over https only, not \"http://127.0.0.1:7\"");

    EXPECT_TRUE(shipped->update_feeds.empty());
    EXPECT_EQ(test_remote_origins(lookup({{"OSTREL_TEST_UPDATE_ORIGINS", "http://127.0.0.1:9/,http://127.0.0.1:10"}}))->update_feeds,
              (std::vector<std::string>{"http://127.0.0.1:9", "http://127.0.0.1:10"}));
    // One refused entry fails the whole list, although the entry before it is valid.
    EXPECT_TRUE(test_remote_origins(lookup({{"OSTREL_TEST_UPDATE_ORIGINS", "http://127.0.0.1:9,https://updates.example"}}))
                    .error().message().starts_with("OSTREL_TEST_UPDATE_ORIGINS: an http or https origin on a loopback address"));
}

// Only the test flavour reads the variable; the program as shipped starts the same either way.
TEST(RemoteOrigins, OnlyTheTestFlavourReadsTheTestOrigin)
{
    testing::TempDir home;
    const std::string data = (home / "data").string();
    const std::string config = (home / "config").string();
    const std::string release = OSTREL_TEST_BUILD_DIR "/ostrel";
    // The runs share one data and one config directory, so a difference in output cannot come from
    // the paths.
    auto run = [&](const std::string& program, const std::string& origin) {
        return testing::run_process({program, "invoke", "get_app_data_path", "{}"},
                                    {{"OSTREL_DATA_DIR", data}, {"OSTREL_CONFIG_DIR", config}, {"OSTREL_TEST_CLOUD_ORIGIN", origin}});
    };

    auto refused = run(testing::ostrel_binary(), "https://api.example.com");
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_NE(refused.err.find("OSTREL_TEST_CLOUD_ORIGIN: an http or https origin on a loopback address"), std::string::npos)
        << refused.err;

    auto loopback = run(testing::ostrel_binary(), "http://127.0.0.1:9");
    EXPECT_EQ(loopback.exit_code, 0) << loopback.err;

    // The same origin that ends the test flavour with exit code 2 has no effect here.
    auto shipped = run(release, "https://api.example.com");
    EXPECT_EQ(shipped.exit_code, 0) << shipped.err;
    EXPECT_EQ(shipped.out, loopback.out);
}

} // namespace
} // namespace ostrel::net

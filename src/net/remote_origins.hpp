#pragma once

// Where the remote services live. The program's origins are fixed when it is built: no setting
// and no environment variable of `build/ostrel` moves them. The test flavour of the program
// (`build/ostrel-testing`, built from the same libraries with OSTREL_TESTING_BUILD defined in
// main.cpp only) alone reads OSTREL_TEST_CLOUD_ORIGIN, OSTREL_TEST_HUB_ORIGIN and
// OSTREL_TEST_AUTH_ORIGIN, and accepts only
// an origin on a loopback address, so a test build can talk to a loopback fake and to nothing
// else. The fake hub speaks TLS with a CA of its own: the test flavour alone reads
// OSTREL_TEST_HUB_CA_FILE, a PEM file whose roots the hub clients add to the system's (their
// certificate checks stay on). OSTREL_TEST_UPDATE_ORIGINS, a comma-separated list of loopback
// origins, moves the update feed: the first takes the maker's API endpoint, the others the static
// manifests.
//
// Start-up registers the one RemoteOrigins value among the shared services; the provider
// factory takes the cloud proxy's origin from it.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace ostrel::net {

inline constexpr std::string_view kCloudProxyOrigin = "https://api.ostrel.app";
inline constexpr std::string_view kTestCloudOriginVariable = "OSTREL_TEST_CLOUD_ORIGIN";
// The model hub (its API and its files); the host is what every hub address is checked against.
inline constexpr std::string_view kModelHubOrigin = "https://huggingface.co";
inline constexpr std::string_view kTestHubOriginVariable = "OSTREL_TEST_HUB_ORIGIN";
inline constexpr std::string_view kTestHubCaFileVariable = "OSTREL_TEST_HUB_CA_FILE";
// The authentication backend the page signs in against (the page reaches it itself, under the
// content-security policy that names it).
inline constexpr std::string_view kAuthOrigin = "https://auth.ostrel.app";
inline constexpr std::string_view kTestAuthOriginVariable = "OSTREL_TEST_AUTH_ORIGIN";
inline constexpr std::string_view kTestUpdateOriginsVariable = "OSTREL_TEST_UPDATE_ORIGINS";

struct RemoteOrigins {
    std::string cloud; // an origin without a trailing slash
    std::string hub = std::string(kModelHubOrigin); // https, without a trailing slash
    std::string hub_ca_file;                        // empty: the system's roots alone
    std::string auth = std::string(kAuthOrigin);    // without a trailing slash
    // The update feed's origins in the order they are tried; empty: the built-in endpoints.
    std::vector<std::string> update_feeds;

    bool operator==(const RemoteOrigins&) const = default;
};

// The built-in origins.
RemoteOrigins built_in_remote_origins();

// The test flavour's origins: the built-in ones, each replaced by its test variable when that is
// set. A variable that does not hold a loopback origin is an error naming it.
using EnvironmentLookup = std::function<const char*(const char* name)>;
Result<RemoteOrigins> test_remote_origins(const EnvironmentLookup& lookup);

// `text` as "http(s)://<loopback address>[:port]": http or https, host 127.x.x.x or [::1],
// nothing but an optional "/" after the authority; refused otherwise.
Result<std::string> loopback_origin(std::string_view text);

} // namespace ostrel::net

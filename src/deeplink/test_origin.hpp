#pragma once

// The one way a test reaches a deep-link download: the test flavour of the program
// (`ostrel-testing`) alone reads a host name (OSTREL_TEST_DEEPLINK_HOST, see shell/test_hooks.hpp),
// which it maps to 127.0.0.1 and lets through the address check for that name only, and the CA
// file of the loopback fake answering under it (OSTREL_TEST_DEEPLINK_CA_FILE).
// The shipped program registers empty test hooks, so its downloads always take the system's
// resolver, the full address rule and the system's roots.

#include <string>

#include "deeplink/import_fetch.hpp"

namespace ostrel::deeplink {

// `policy` with `host` answered by 127.0.0.1 (allowed for that host alone) and `ca_file` trusted.
// An empty host leaves the policy as it is.
FetchPolicy with_test_origin(FetchPolicy policy, const std::string& host, const std::string& ca_file);

} // namespace ostrel::deeplink

/*
 * Checks which addresses the window may go to and what a refusal leaves in the log. Each
 * navigation case runs under its own LogCapture, so the lines it reads belong to that address
 * alone. An allowed address must log nothing; a refused one logs a single warning cut down to
 * scheme and host, without user name, path or query.
 */
#include <gtest/gtest.h>

#include "app/navigation_policy.hpp"
#include "support/log_capture.hpp"

namespace ostrel {
namespace {

TEST(NavigationPolicyTest, AllowsOnlyThePagesOwnOrigin)
{
    struct Case {
        const char* url;
        bool allowed;
        const char* logged; // the warning, or "" for none
    };
    // The refused hosts near the end contain "ostrel.localhost" as a prefix, after "my-" or behind
    // user info, so a substring match would let them through. Letter case and port make no
    // difference to an allowed host.
    const Case cases[] = {
        {"ostrel-app://app/index.html", true, ""},
        {"ostrel-app://app/settings?tab=2#x", true, ""},
        {"about:blank", true, ""},
        {"http://ostrel.localhost/index.html", true, ""},
        {"https://ostrel.localhost:8443/x?y", true, ""},
        {"HTTPS://OSTREL.LOCALHOST/", true, ""},
        {"https://example.com/private/path?token=secret", false, "navigation refused: https://example.com"},
        {"https://ostrel.localhost.evil.com/", false, "navigation refused: https://ostrel.localhost.evil.com"},
        {"https://my-ostrel.localhost/", false, "navigation refused: https://my-ostrel.localhost"},
        {"http://user:pw@ostrel.localhostx/", false, "navigation refused: http://ostrel.localhostx"},
        {"file:///etc/passwd", false, "navigation refused: file://"},
        {"data:text/html,<b>x</b>", false, "navigation refused: data://"},
        {"ostrel://import?url=https://x", false, "navigation refused: ostrel://import"},
    };
    for (const auto& test_case : cases) {
        testing::LogCapture capture;
        EXPECT_EQ(navigation_allowed(test_case.url), test_case.allowed) << test_case.url;
        auto lines = capture.lines();
        if (*test_case.logged == '\0') {
            EXPECT_TRUE(lines.empty()) << test_case.url;
        } else {
            // Stops the test here on a wrong count, since lines[0] does not exist when nothing was
            // logged.
            ASSERT_EQ(lines.size(), 1u) << test_case.url;
            EXPECT_EQ(lines[0], std::string("ostrel_lib: ") + test_case.logged);
            EXPECT_EQ(lines[0].find("secret"), std::string::npos) << "query text must not be logged";
        }
    }
}

TEST(NavigationPolicyTest, NewWindowsAreAlwaysRefused)
{
    // One capture spans both calls, so the order of the warnings counts too. Even the page's own
    // origin is refused a new window.
    testing::LogCapture capture;
    refuse_new_window("ostrel-app://app/index.html");
    refuse_new_window("https://example.com/a?b");
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"ostrel_lib: new window refused: ostrel-app://app",
                                                         "ostrel_lib: new window refused: https://example.com"}));
}

} // namespace
} // namespace ostrel

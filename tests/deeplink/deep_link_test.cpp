// The grammar of ostrel: links, the pending requests they become, and what the page is shown.

#include "deeplink/deep_link.hpp"

#include <gtest/gtest.h>

#include "deeplink/form_decode.hpp"
#include "deeplink/import_requests.hpp"
#include "deeplink/security.hpp"
#include "support/log_capture.hpp"

namespace ostrel::deeplink {
namespace {

// Each test builds its own registry, so pending requests from one test never count towards
// another's limit.
DeeplinkSecurity fresh_security() { return DeeplinkSecurity("/nowhere/deeplink-security.yaml", {}); }

// Scheme, action and target are matched without regard to case, the extra path segment after the
// target is ignored, and so is the fragment.
TEST(DeepLinkGrammar, ParsesActionsTargetsParametersAndSource)
{
    auto link = parse_deep_link("OSTREL://IMPORT/Document/x?url=https%3A%2F%2Fexample.com%2Fa%20b.pdf&workflow=two+words"
                                "&from=f&source=s&url=https%3A%2F%2Fexample.com%2Fsecond.pdf#ignored");
    ASSERT_TRUE(link) << link.error().message();
    EXPECT_EQ(link->action, DeepLinkAction::Import);
    EXPECT_EQ(link->target, DeepLinkTarget::Document);
    EXPECT_EQ(link->params.at("url"), "https://example.com/second.pdf"); // the last one wins
    EXPECT_EQ(link->params.at("workflow"), "two words");
    // `source` is preferred over `from` even though `from` comes earlier in the query, so the
    // choice goes by name and not by position.
    EXPECT_EQ(link->source, "s");
    // The raw text keeps the capitals it was received with, while the parsed fields are
    // normalised.
    EXPECT_EQ(link->raw.substr(0, 15), "OSTREL://IMPORT");

    auto only_from = parse_deep_link("ostrel://open/canvas?from=site&referer=");
    ASSERT_TRUE(only_from);
    EXPECT_EQ(only_from->action, DeepLinkAction::Open);
    EXPECT_EQ(only_from->target, DeepLinkTarget::Canvas);
    EXPECT_EQ(only_from->source, ""); // an empty `referer` counts as present, before `from`

    // Here `document` stands in the action's place and means Create. A target that is not
    // recognised leaves the field empty and does not fail the parse.
    auto unknown_target = parse_deep_link("ostrel://document/elsewhere");
    ASSERT_TRUE(unknown_target);
    EXPECT_EQ(unknown_target->action, DeepLinkAction::Create);
    EXPECT_FALSE(unknown_target->target);
    EXPECT_TRUE(unknown_target->params.empty());
}

TEST(DeepLinkGrammar, RefusesWithTheMessageOfTheFirstFailingCheck)
{
    struct Case {
        const char* link;
        const char* message;
    };
    const Case cases[] = {
        {"no scheme at all", "Invalid URL: relative URL without a base"},
        {"ostrel://import:99999/x", "Invalid URL: invalid port number"},
        {"ostrel://imp<ort?url=x", "Invalid URL: invalid domain character"},
        {"https://import?url=x", "Invalid scheme: expected 'ostrel', got 'https'"},
        {"Ostrel:import?url=x", "Missing action in URL"},
        {"ostrel://Downloads?url=x", "Unknown action: Downloads"},
        {"ostrel://\xC3\xAFmport?url=x", "Unknown action: %C3%AFmport"}, // an opaque host is percent-encoded
        {"ostrel://open?x=1", "Unsupported deep link action 'Open': only ostrel://import is handled"},
        {"ostrel://create", "Unsupported deep link action 'Create': only ostrel://import is handled"},
        {"ostrel://document", "Unsupported deep link action 'Create': only ostrel://import is handled"},
        {"ostrel://WORKFLOW/run", "Unsupported deep link action 'Workflow': only ostrel://import is handled"},
        {"ostrel://import", "Missing required parameter: url"},
        {"ostrel://import?workflow=w", "Missing required parameter: url"},
        {"ostrel://import?url=", "Import URL is not valid"},
        {"ostrel://import?url=example.com%2Fa.pdf", "Import URL is not valid"},
        {"ostrel://import?url=http%3A%2F%2Fexample.com%2Fa.pdf", "Import URLs must use https"},
        {"ostrel://import?url=ftp%3A%2F%2Fexample.com%2Fa.pdf", "Import URLs must use https"},
        {"ostrel://import?url=https%3A%2F%2Fme%40example.com%2Fa.pdf", "Import URLs must not carry a user name"},
        {"ostrel://import?url=https%3A%2F%2F%3Asecret%40example.com%2Fa.pdf", "Import URLs must not carry a user name"},
    };
    // One registry serves all the rows, so the count after the loop covers every refused link
    // together.
    auto security = fresh_security();
    for (const auto& c : cases) {
        auto routed = route_deep_link(security, c.link);
        ASSERT_FALSE(routed) << c.link;
        EXPECT_EQ(routed.error().message(), c.message) << c.link;
    }
    EXPECT_EQ(security.pending_count(), 0u); // a refused link registers nothing
}

TEST(DeepLinkGrammar, FormDecodingReplacesBadUtf8AndKeepsStrayPercents)
{
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // The empty piece between the two ampersands is skipped, a name without `=` gets an empty
    // value, and a piece is split at its first `=`, so `c=x%3Dy=z` gives `x=y=z`. `%zz` and the
    // cut-off `%4` are not valid escapes and stay as written.
    EXPECT_EQ(decode_form("a=1&&b&c=x%3Dy=z&%zz=%4"), (Pairs{{"a", "1"}, {"b", ""}, {"c", "x=y=z"}, {"%zz", "%4"}}));
    // The byte FF can never occur in UTF-8 and becomes U+FFFD, written here as EF BF BD. The valid
    // pair C3 A9 passes through, and the plus sign turns into a space.
    EXPECT_EQ(decode_form_component("%FFok%C3%A9+"), "\xEF\xBF\xBDok\xC3\xA9 ");
}

TEST(DeepLinkRequests, AnImportLinkBecomesAPendingRequestWithItsAddressAsReceived)
{
    auto security = fresh_security();
    auto routed = route_deep_link(security, "ostrel://import?url=https%3A%2F%2FExample.COM%2FA.pdf&workflow=w");
    ASSERT_TRUE(routed) << routed.error().message();
    // The percent-escapes are decoded, but the host keeps its capitals: the address is stored as
    // text and not rebuilt from its parsed form.
    EXPECT_EQ(routed->url, "https://Example.COM/A.pdf");
    EXPECT_EQ(routed->workflow, "w");
    // 36 characters are the prefix `imp_` plus 32 lowercase hexadecimal digits; the search below
    // starts at index 4 to skip the prefix.
    ASSERT_EQ(routed->request_id.size(), 36u);
    EXPECT_EQ(routed->request_id.substr(0, 4), "imp_");
    EXPECT_EQ(routed->request_id.find_first_not_of("0123456789abcdef", 4), std::string::npos);

    // Declining removes it; a later approval of the id gives nothing; so does a second answer.
    EXPECT_EQ(security.take_pending_import(routed->request_id, false), std::nullopt);
    EXPECT_EQ(security.take_pending_import(routed->request_id, true), std::nullopt);
    auto again = route_deep_link(security, "ostrel://import?url=https%3A%2F%2FExample.COM%2FA.pdf");
    ASSERT_TRUE(again);
    // The same address asked for again gets a new id, so an answer to the first request cannot
    // settle the second.
    EXPECT_NE(again->request_id, routed->request_id);
    // Approval hands the address out once and removes the entry, so repeating the call gives
    // nothing.
    EXPECT_EQ(security.take_pending_import(again->request_id, true), "https://Example.COM/A.pdf");
    EXPECT_EQ(security.take_pending_import(again->request_id, true), std::nullopt);
}

// The limit is 32 waiting requests. Request 33 does not push out just the oldest: it clears all 32
// and is then stored alone, which is why the count afterwards is 1.
TEST(DeepLinkRequests, TheThirtyThirdRequestDropsAllEarlierOnes)
{
    auto security = fresh_security();
    std::vector<std::string> ids;
    for (int index = 0; index < 32; ++index)
        ids.push_back(*security.create_pending_import("https://example.com/" + std::to_string(index) + ".pdf"));
    // Capturing starts after the first 32 requests, so the overflow line found below comes from
    // the 33rd.
    testing::LogCapture log;
    auto newest = security.create_pending_import("https://example.com/new.pdf");
    ASSERT_TRUE(newest);
    EXPECT_TRUE(log.contains("ostrel_lib::deeplink::security: Pending deeplink imports overflow (32) — dropping stale requests"));
    EXPECT_EQ(security.pending_count(), 1u);
    for (const auto& id : ids)
        EXPECT_EQ(security.take_pending_import(id, true), std::nullopt);
    EXPECT_EQ(security.take_pending_import(*newest, true), "https://example.com/new.pdf");
}

TEST(DeepLinkRequests, DisplayUrlShowsHostNonDefaultPortPathAndQuery)
{
    // Holds 79 letters; with the slash in front of it the path is 80 characters long. The
    // parentheses matter: braces would build a two-character string from 79 and 'p'.
    const std::string eighty(79, 'p');
    struct Case {
        std::string url;
        std::string shown;
    };
    // The port is left out when it is 443, the default for https, and the fragment is dropped. The
    // host does not count towards the 80 characters: in the last row the path has 81, so its final
    // `x` gives way to the ellipsis.
    const Case cases[] = {
        {"https://example.com/a b.pdf", "example.com/a%20b.pdf"},
        {"https://EXAMPLE.com", "example.com/"},
        {"https://example.com:443/x?q=1#frag", "example.com/x?q=1"},
        {"https://example.com:8443/x", "example.com:8443/x"},
        {"https://example.com/" + eighty, "example.com/" + eighty},                    // 80 characters: whole
        {"https://example.com/" + eighty + "x", "example.com/" + eighty + "…"},        // 81: cut
    };
    for (const auto& c : cases)
        EXPECT_EQ(display_url(c.url), c.shown) << c.url;
}

// A refused link is logged and skipped, and the links after it are still handled: of the three
// here, the third becomes a request.
TEST(DeepLinkRequests, TheDrainLogsRefusalsWithoutTheirQuery)
{
    auto security = fresh_security();
    testing::LogCapture log;
    const std::vector<std::string> links = {"ostrel://import?url=http%3A%2F%2Fsecret.example%2Fa.pdf",
                                            "not a link", "ostrel://import?url=https%3A%2F%2Fexample.com%2Fa%20b.pdf"};
    const auto requests = drain_deeplink_links(security, links);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].display_url, "example.com/a%20b.pdf");
    EXPECT_TRUE(log.contains("ostrel_lib::commands::deeplink: Deep link ostrel://import refused: Import URLs must use https"));
    EXPECT_TRUE(log.contains("Deep link (unparseable deep link) refused: Invalid URL: relative URL without a base"));
    // The address sits in the link's query, so cutting the query keeps it out of the log.
    EXPECT_FALSE(log.contains("secret.example"));
    // The log form keeps the scheme, action and path as written, capitals included, and ends
    // before the question mark.
    EXPECT_EQ(deep_link_log_form("ostrel://Import/doc/more?url=x#f"), "ostrel://Import/doc/more");
}

} // namespace
} // namespace ostrel::deeplink

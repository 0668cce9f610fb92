// Strict semantic versions and their order, as the re-acceptance rule uses them.

#include <gtest/gtest.h>

#include "legal/semantic_version.hpp"

namespace ostrel {
namespace {

TEST(SemanticVersionTest, AcceptsExactlyStrictVersionText)
{
    // Leading zeros are allowed in build metadata (`+001`) but not in the three numbers or a
    // numeric pre-release part (`-01`). 18446744073709551615 is the largest unsigned 64-bit value;
    // one more is refused in the list below, not wrapped to 0.
    const char* valid[] = {"0.0.0", "2.9.3", "1.0.0-rc.1", "1.0.0-alpha-1.0", "1.0.0+001", "1.0.0-0.3.7+exp.sha.5114f85",
                           "18446744073709551615.0.0"};
    for (const char* text : valid)
        EXPECT_TRUE(legal::parse_semantic_version(text)) << text;

    const char* invalid[] = {"", "2.9", "2", "1.2.3.4", "v1.2.3", " 1.2.3", "1.2.3 ", "01.2.3", "1.02.3", "1.2.03",
                             "1.2.3-", "1.2.3+", "1.2.3-01", "1.2.3-a..b", "1.2.3-a_b", "1.2.3+a+b", "1.2.-3", "a.b.c",
                             "18446744073709551616.0.0", "1..2"};
    for (const char* text : invalid)
        EXPECT_FALSE(legal::parse_semantic_version(text)) << text;
}

// Numeric parts compare as numbers, so beta.2 is below beta.11 and +2 below +10. Build metadata,
// which the semantic versioning standard leaves out of precedence, breaks ties here: 1.0.0 ranks
// below 1.0.0+1, and 1.0.0+a.1 still below 1.0.1.
TEST(SemanticVersionTest, OrdersByPrecedenceWithBuildMetadataLast)
{
    // Each version ranks strictly below the next.
    const char* ascending[] = {
        "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11",
        "1.0.0-rc.1",  "1.0.0",         "1.0.0+1",          "1.0.0+2",    "1.0.0+10",     "1.0.0+a",
        "1.0.0+a.1",   "1.0.1",         "1.2.0",            "1.10.0",     "2.0.0-rc.1",   "2.0.0",
        "2.9.2",       "2.9.3",         "10.0.0",
    };
    for (std::size_t index = 0; index + 1 < std::size(ascending); ++index) {
        auto lower = legal::parse_semantic_version(ascending[index]).value();
        auto higher = legal::parse_semantic_version(ascending[index + 1]).value();
        // Both directions are checked, so a comparison that ignored the order of its arguments
        // would fail.
        EXPECT_TRUE(legal::compare_versions(lower, higher) < 0) << ascending[index] << " < " << ascending[index + 1];
        EXPECT_TRUE(legal::compare_versions(higher, lower) > 0) << ascending[index + 1] << " > " << ascending[index];
    }
    auto same = legal::parse_semantic_version("2.9.3").value();
    EXPECT_TRUE(legal::compare_versions(same, legal::parse_semantic_version("2.9.3").value()) == 0);
}

} // namespace
} // namespace ostrel

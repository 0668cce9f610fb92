// The trust file deeplink-security.yaml as start-up reads it: the defaults when it is missing or
// empty of settings, and a refusal for every file that is not one valid document of the schema.

#include "deeplink/security.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace ostrel::deeplink {
namespace {

TEST(TrustFile, MissingOrEmptyDocumentGivesTheDefaults)
{
    testing::TempDir config;
    auto missing = load_deeplink_security(config.path());
    ASSERT_TRUE(missing) << missing.error().message();
    EXPECT_EQ((*missing)->config_path(), config / "ostrel/deeplink-security.yaml");
    EXPECT_EQ((*missing)->config().default_trust, TrustLevel::AlwaysAsk);

    for (const char* text : {"---\n", "---\n# nothing set\n", "~\n"}) {
        config.write("ostrel/deeplink-security.yaml", text);
        auto loaded = load_deeplink_security(config.path());
        ASSERT_TRUE(loaded) << text << loaded.error().message();
        EXPECT_EQ((*loaded)->config().default_trust, TrustLevel::AlwaysAsk);
        EXPECT_TRUE((*loaded)->config().trusted_sources.empty());
        EXPECT_EQ((*loaded)->pending_count(), 0u);
    }
}

TEST(TrustFile, ReadsEveryFieldAndIgnoresUnknownKeys)
{
    auto config = parse_deeplink_security_config("default_trust: trusted_source\nextra: [1, 2]\n"
                                                 "trusted_workflows:\n- id: w1\n  added: 2025-01-02T03:04:05Z\n  note: x\n"
                                                 "trusted_sources:\n- domain: example.com\n  workflows: [w1, w2]\n"
                                                 "  added: 2025-01-02T05:04:05+02:00\n");
    ASSERT_TRUE(config) << config.error().message();
    EXPECT_EQ(config->default_trust, TrustLevel::TrustedSource);
    ASSERT_EQ(config->trusted_workflows.size(), 1u);
    EXPECT_EQ(config->trusted_workflows[0].id, "w1");
    ASSERT_EQ(config->trusted_sources.size(), 1u);
    EXPECT_EQ(config->trusted_sources[0].workflows, (std::vector<std::string>{"w1", "w2"}));
    EXPECT_EQ(config->trusted_sources[0].added, config->trusted_workflows[0].added);
}

TEST(TrustFile, RefusesAnythingButOneValidDocument)
{
    const char* texts[] = {
        "",                                                           // no document
        "# only a comment\n",                                         // no document
        "default_trust: always_ask\n---\ndefault_trust: always_ask\n", // two documents
        "default_trust: sometimes\n",                                 // not a trust level
        "default_trust: always_ask\ndefault_trust: trusted_source\n", // duplicate field
        "trusted_sources:\n- domain: example.com\n  added: 2025-01-02T03:04:05Z\n", // no workflows
        "trusted_workflows:\n- id: w1\n",                             // no added
        "trusted_workflows:\n- id: w1\n  added: yesterday\n",         // not RFC 3339
        "trusted_workflows: w1\n",                                    // not a list
        "default_trust: [always_ask\n",                               // broken YAML
    };
    testing::TempDir config;
    for (const char* text : texts) {
        config.write("ostrel/deeplink-security.yaml", text);
        auto loaded = load_deeplink_security(config.path());
        ASSERT_FALSE(loaded) << text;
        EXPECT_EQ(loaded.error().message(), "Failed to parse security config") << text;
    }
}

TEST(TrustFile, AnUnreadableFileAndAnUnknownConfigFolderAreRefused)
{
    testing::TempDir config;
    const auto path = config.write("ostrel/deeplink-security.yaml", "default_trust: \xFF\xFE\n");
    auto not_utf8 = load_deeplink_security(config.path());
    ASSERT_FALSE(not_utf8);
    EXPECT_EQ(not_utf8.error().message(), "Failed to read security config: " + path.string());

    std::filesystem::remove(path);
    std::filesystem::create_directory(path); // a folder under the file's name
    auto folder = load_deeplink_security(config.path());
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().message(), "Failed to read security config: " + path.string());

    auto unknown = load_deeplink_security(std::nullopt);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().message(), "Could not determine config directory");
}

} // namespace
} // namespace ostrel::deeplink

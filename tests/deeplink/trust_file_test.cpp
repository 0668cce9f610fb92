// The trust file deeplink-security.yaml as start-up reads it: the defaults when it is missing or
// empty of settings; every file that is not one valid document of the schema is set aside beside
// it (the newest few of them kept, numbered) and the defaults are used.

#include "deeplink/security.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace ostrel::deeplink {
namespace {

// Writes a trust file into a temporary config folder, loads it as start-up does and checks both
// the settings in use and what became of the file. Loading succeeds even for a damaged file: the
// file is moved to a .backup name, the defaults apply, and take_set_aside hands over the reason
// once. Only an unknown config folder makes loading itself fail. The expect_set_aside helper holds
// the checks shared by all the damaged cases, and each call needs a fresh file in place because
// the one before was moved away.
TEST(TrustFile, MissingOrEmptyDocumentGivesTheDefaults)
{
    testing::TempDir config;
    auto missing = load_deeplink_security(config.path());
    ASSERT_TRUE(missing) << missing.error().message();
    // The path is known even when no file exists there.
    EXPECT_EQ((*missing)->config_path(), config / "ostrel/deeplink-security.yaml");
    EXPECT_EQ((*missing)->config().default_trust, TrustLevel::AlwaysAsk);

    // These are all empty to YAML: a null document, a lone ~, or nothing but blanks and comments.
    // They must count as "no settings" and not as damage.
    for (const char* text : {"---\n", "---\n# nothing set\n", "~\n", "", "\n  \n", "# only a comment\n"}) {
        config.write("ostrel/deeplink-security.yaml", text);
        auto loaded = load_deeplink_security(config.path());
        ASSERT_TRUE(loaded) << text << loaded.error().message();
        EXPECT_EQ((*loaded)->config().default_trust, TrustLevel::AlwaysAsk);
        EXPECT_TRUE((*loaded)->config().trusted_sources.empty());
        EXPECT_EQ((*loaded)->pending_count(), 0u);
        EXPECT_FALSE((*loaded)->take_set_aside()) << "nothing is damaged in an empty file";
    }
}

TEST(TrustFile, ReadsEveryFieldAndIgnoresUnknownKeys)
{
    // Unknown keys appear at the top level (extra) and inside a list entry (note); neither may
    // make the file invalid.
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
    // The two times are spelled differently but are the same instant: 05:04:05 at +02:00 is
    // 03:04:05 UTC. The offset must be applied when the text is read, not dropped.
    EXPECT_EQ(config->trusted_sources[0].added, config->trusted_workflows[0].added);
}

// A damaged file is kept beside the place it was read from and the defaults are used; the
// service tells once which file was set aside and why.
void expect_set_aside(testing::TempDir& config, const std::string& text, std::string_view reason_start)
{
    SCOPED_TRACE(text);
    const auto path = config / "ostrel/deeplink-security.yaml";
    auto loaded = load_deeplink_security(config.path());
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller's
    // remaining cases still run.
    ASSERT_TRUE(loaded) << loaded.error().message();
    EXPECT_EQ((*loaded)->config().default_trust, TrustLevel::AlwaysAsk);
    EXPECT_TRUE((*loaded)->config().trusted_sources.empty());
    // The damaged file is moved, not copied, so the next start finds no file and does not set the
    // same one aside again.
    EXPECT_FALSE(std::filesystem::exists(path));
    auto set_aside = (*loaded)->take_set_aside();
    ASSERT_TRUE(set_aside);
    // The newest backup has the plain .backup name; older ones carry the numbers.
    EXPECT_EQ(set_aside->backup_path, path.string() + ".backup");
    EXPECT_TRUE(set_aside->error.starts_with(reason_start)) << set_aside->error;
    // The reason may quote a parser's message, which could span lines, so line breaks must be gone
    // before it is told.
    EXPECT_EQ(set_aside->error.find('\n'), std::string::npos) << "one line";
    EXPECT_FALSE((*loaded)->take_set_aside()) << "told once";
}

TEST(TrustFile, AnythingButOneValidDocumentIsSetAsideAndTheDefaultsUsed)
{
    const char* texts[] = {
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
    // The folder is shared by all the cases, so from the second on a .backup already exists. The
    // new file must still take that name, and the read below would show the earlier text if it did
    // not.
    for (const char* text : texts) {
        config.write("ostrel/deeplink-security.yaml", text);
        expect_set_aside(config, text, "Failed to parse security config");
        EXPECT_EQ(testing::read_text(config / "ostrel/deeplink-security.yaml.backup"), text) << "kept as it was";
    }
    // A good file read after a set-aside is used, and the service has nothing to tell.
    config.write("ostrel/deeplink-security.yaml", "default_trust: trusted_source\n");
    auto good = load_deeplink_security(config.path());
    ASSERT_TRUE(good);
    EXPECT_EQ((*good)->config().default_trust, TrustLevel::TrustedSource);
    EXPECT_FALSE((*good)->take_set_aside());
}

TEST(TrustFile, EachDamagedFileIsKeptAndTheNewestFewOfThem)
{
    testing::TempDir config;
    const auto path = config / "ostrel/deeplink-security.yaml";
    const auto backup = [&](const std::string& suffix) { return path.string() + ".backup" + suffix; };
    struct Start {
        const char* damaged;             // the file start-up finds
        std::vector<std::string> kept;   // then, the backups from the newest: .backup, .backup.1, ...
    };
    // Each row adds one start to the ones before it. After "five" the list runs from five in
    // .backup to one in .backup.4; "six" moves every text down one place and the oldest, "one", is
    // dropped.
    const Start starts[] = {
        {"default_trust: one\n", {"default_trust: one\n"}},
        {"default_trust: two\n", {"default_trust: two\n", "default_trust: one\n"}},
        {"default_trust: three\n", {"default_trust: three\n", "default_trust: two\n", "default_trust: one\n"}},
        {"default_trust: four\n", {"default_trust: four\n", "default_trust: three\n", "default_trust: two\n", "default_trust: one\n"}},
        {"default_trust: five\n", {"default_trust: five\n", "default_trust: four\n", "default_trust: three\n", "default_trust: two\n", "default_trust: one\n"}},
        {"default_trust: six\n", {"default_trust: six\n", "default_trust: five\n", "default_trust: four\n", "default_trust: three\n", "default_trust: two\n"}},
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.damaged);
        config.write("ostrel/deeplink-security.yaml", start.damaged);
        expect_set_aside(config, start.damaged, "Failed to parse security config");
        std::vector<std::string> kept;
        // Looks one place past the limit, so a backup that should have been dropped would show up
        // as an extra entry.
        for (std::size_t index = 0; index < kKeptTrustFileBackups + 1; ++index) {
            const auto name = backup(index == 0 ? "" : "." + std::to_string(index));
            if (std::filesystem::exists(name))
                kept.push_back(testing::read_text(name));
        }
        EXPECT_EQ(kept, start.kept);
    }
}

TEST(TrustFile, AnUnreadableFileIsSetAsideAndAnUnknownConfigFolderIsRefused)
{
    testing::TempDir config;
    // These bytes are not valid UTF-8, so the file fails while being read and the reason starts
    // with "Failed to read" instead of "Failed to parse".
    const auto path = config.write("ostrel/deeplink-security.yaml", "default_trust: \xFF\xFE\n");
    expect_set_aside(config, "not UTF-8", "Failed to read security config");

    std::filesystem::remove_all(path.string() + ".backup");
    // The path is free for a folder because the previous file was moved away.
    std::filesystem::create_directory(path); // a folder under the file's name
    expect_set_aside(config, "a folder", "Failed to read security config");

    // The backup is now a folder, since the one under the file's name was set aside like a file;
    // remove_all handles both kinds.
    std::filesystem::remove_all(path.string() + ".backup");
    // One byte over 1 MiB, and all of it a single YAML comment. Without a size check it would load
    // as an empty document, so only its size can get it set aside.
    config.write("ostrel/deeplink-security.yaml", std::string(1024 * 1024 + 1, '#'));
    expect_set_aside(config, "larger than the limit", "Failed to read security config");

    // With no config folder there is no place to read from or keep a backup in, so this is an
    // error and not a fall back to the defaults.
    auto unknown = load_deeplink_security(std::nullopt);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().message(), "Could not determine config directory");
}

} // namespace
} // namespace ostrel::deeplink

// The change log: reading the YAML text into its records, their JSON forms, the built-in file,
// and the commands of the About panel and the font pickers through the dispatcher.

#include <gtest/gtest.h>

#include "bundled/changelog.hpp"
#include "changelog/builtin_changelog.hpp"
#include "commands/fonts_changelog.hpp"
#include "secrets/dispatch_harness.hpp"

namespace ostrel {
namespace {

using testing::DispatchHarness;

// Uses EXPECT because gtest's ASSERT macros work only in functions that return void. On a failed
// parse it returns an empty log, so a caller that indexes the entries has to assert their number
// first.
Changelog parse_ok(std::string_view text)
{
    auto log = parse_changelog(text);
    EXPECT_TRUE(log) << log.error().message();
    return log ? *log : Changelog{};
}

// The mirror of parse_ok. A text that parses after all gives an empty message, which then also
// fails the caller's check of the prefix.
std::string parse_error(std::string_view text)
{
    auto log = parse_changelog(text);
    EXPECT_FALSE(log) << text;
    return log ? std::string() : log.error().message();
}

TEST(ChangelogParse, ReadsEntriesWithTheirDefaults)
{
    // The entries mix written and missing values: an unquoted version, a null summary, unknown
    // keys with nested values that must be skipped whole, and a changes key with nothing after it.
    auto log = parse_ok(R"(# notes
versions:
  - version: 1.4
    date: '2025-01-01'
    summary: ~
    changes:
      - type: added
        text: null
        extra: [ignored, with, its, value]
  - version: '1.6.0'
    date: '2025-11-04'
    summary: 'Shipped.'
    maintenance: true
    changes: []
    unknown: {a: 1}
  - version: '1.6.0'
    date: '2099-01-01'
    changes:
)");
    // The indexing below needs all three entries, so a wrong number ends the test here.
    ASSERT_EQ(log.versions.size(), 3u);
    const auto& first = log.versions[0];
    EXPECT_EQ(first.version, "1.4"); // a plain scalar keeps its written text
    EXPECT_EQ(first.summary, std::nullopt);
    EXPECT_FALSE(first.maintenance);
    ASSERT_EQ(first.changes.size(), 1u);
    // The type of the field decides what a plain null means: the optional summary above becomes
    // absent, while the required text keeps the word "null" as written.
    EXPECT_EQ(first.changes[0], (Change{ChangeType::Added, "null"}));
    EXPECT_TRUE(log.versions[1].maintenance);
    EXPECT_TRUE(log.versions[1].changes.empty());
    EXPECT_TRUE(log.versions[2].changes.empty()); // an empty value reads as an empty list

    // The first of two entries with one version wins; versions compare byte for byte.
    EXPECT_EQ(find_changelog_entry(log, "1.6.0")->date, "2025-11-04");
    // A trailing space is enough to miss, and "1.4" is not found as "1.4.0": versions are matched
    // as text, not as numbers.
    EXPECT_EQ(find_changelog_entry(log, "1.6.0 "), std::nullopt);
    EXPECT_EQ(find_changelog_entry(log, "1.4.0"), std::nullopt);
}

TEST(ChangelogParse, RefusesBadTexts)
{
    struct Case {
        const char* text;
        const char* part; // a piece of the message after the context
    };
    // Each text breaks one rule. The type names are case-sensitive, so Added is unknown. For the
    // misspelt fixd the test looks for "removed", a word from the message itself and not from the
    // input. An unquoted yes, a boolean in older YAML, is refused here, and so is a second
    // document in the same text.
    const Case cases[] = {
        {"", "EOF while parsing a value"},
        {"other: 1\n", "missing field `versions`"},
        {"versions:\n  - version: '1'\n    changes: []\n", "missing field `date`"},
        {"versions:\n  - version: '1'\n    date: 'd'\n", "missing field `changes`"},
        {"versions:\n  - {version: '1', date: 'd', changes: [{type: Added, text: x}]}\n", "unknown variant `Added`"},
        {"versions:\n  - {version: '1', date: 'd', changes: [{type: fixd, text: x}]}\n", "removed"},
        {"versions:\n  - {version: '1', date: 'd', changes: [{text: x}]}\n", "missing field `type`"},
        {"versions:\n  - {version: '1', version: '2', date: 'd', changes: []}\n", "duplicate field `version`"},
        {"versions:\n  - {version: '1', date: 'd', maintenance: yes, changes: []}\n", "a boolean"},
        {"versions: 3\n", "a sequence"},
        {"- a\n", "struct Changelog"},
        {"versions:\n  - 7\n", "struct ChangelogEntry"},
        {"versions:\n  - {version: '1', date: 'd', changes: [x]}\n", "struct Change"},
        {"versions: []\n---\nversions: []\n", "more than one document"},
    };
    for (const auto& [text, part] : cases) {
        auto message = parse_error(text);
        // The context comes first in each message; the piece from the table only has to occur
        // somewhere in it, so the rest of the wording may change.
        EXPECT_TRUE(message.starts_with("parsing changelog.yaml: ")) << message;
        EXPECT_NE(message.find(part), std::string::npos) << text << " -> " << message;
    }
}

TEST(ChangelogJson, WritesThePagesForms)
{
    // An absent summary leaves its key out altogether, whereas the absent entry of
    // CurrentChangelog further down is written as null. The page gets these two forms, so they
    // must not be made alike.
    ChangelogEntry plain{"1.0.0", "2024-03-12", std::nullopt, false, {{ChangeType::Fixed, "It's \"fixed\"."}}};
    EXPECT_EQ(to_json(plain).dump(),
              R"({"version":"1.0.0","date":"2024-03-12","maintenance":false,"changes":[{"type":"fixed","text":"It's \"fixed\"."}]})");
    // The opposite case: the summary is present and the list of changes is empty, which is written
    // as [] and not left out.
    ChangelogEntry full{"1.6.0", "2025-11-04", "Shipped.", true, {}};
    EXPECT_EQ(to_json(full).dump(),
              R"({"version":"1.6.0","date":"2025-11-04","summary":"Shipped.","maintenance":true,"changes":[]})");
    EXPECT_EQ(to_json(CurrentChangelog{"1.6.1", std::nullopt}).dump(), R"({"version":"1.6.1","entry":null})");
    EXPECT_EQ(to_json(CurrentChangelog{"1.6.0", full}).dump(),
              R"({"version":"1.6.0","entry":{"version":"1.6.0","date":"2025-11-04","summary":"Shipped.","maintenance":true,"changes":[]}})");
}

TEST(BuiltinChangelog, HoldsSixteenReleasesAndNoneForTheRunningOne)
{
    const auto& log = builtin_changelog();
    std::vector<std::string> versions;
    // One counter for each change type, indexed by the numeric value of ChangeType. The values
    // must stay within 0 to 3, and reordering the enum would move the totals expected below.
    int counts[4] = {0, 0, 0, 0};
    for (const auto& entry : log.versions) {
        versions.push_back(entry.version);
        EXPECT_TRUE(entry.summary.has_value()) << entry.version;
        EXPECT_FALSE(entry.changes.empty()) << entry.version;
        EXPECT_FALSE(entry.maintenance) << entry.version;
        // Ten characters is the length of a date such as 2024-03-12; only the length is checked,
        // not the digits.
        EXPECT_EQ(entry.date.size(), 10u) << entry.version;
        for (const auto& change : entry.changes)
            ++counts[static_cast<int>(change.type)];
    }
    // The order matters as well: the built-in file lists its releases from the oldest to the
    // newest.
    EXPECT_EQ(versions, (std::vector<std::string>{"1.0.0", "1.1.0", "1.2.0", "1.2.1", "1.2.2", "1.3.0", "1.3.1", "1.3.2",
                                                  "1.3.3", "1.3.4", "1.3.5", "1.3.6", "1.4.0", "1.4.1", "1.5.0", "1.6.0"}));
    // The four totals add up to 140 changes, so a change that is added, dropped or given another
    // type in the bundled file shows up in at least one of them.
    EXPECT_EQ(counts[0], 54);
    EXPECT_EQ(counts[1], 40);
    EXPECT_EQ(counts[2], 44);
    EXPECT_EQ(counts[3], 2);
    EXPECT_EQ(&builtin_changelog(), &log); // parsed once, kept
    EXPECT_EQ(running_version(), "1.6.1");
    // The list above ends at 1.6.0 while the running version is 1.6.1, so the lookup finds
    // nothing. Adding an entry for the running version changes this result, the list of versions
    // and the command's answer tested below.
    EXPECT_FALSE(current_changelog_entry().entry.has_value());
    EXPECT_TRUE(bundled::changelog_yaml().starts_with("# Release notes of Ostrel"));
}

class FontAndChangelogCommands : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so each one starts with its own harness and
    // freshly bound commands.
    FontAndChangelogCommands() { harness.bind(bind_fonts_changelog_commands); }
    DispatchHarness harness;
};

TEST_F(FontAndChangelogCommands, CurrentChangelog)
{
    EXPECT_EQ(harness.answer("get_current_changelog"), nlohmann::json::parse(R"({"version":"1.6.1","entry":null})"));
}

TEST_F(FontAndChangelogCommands, AvailableFontsAreTheFixedOptions)
{
    auto fonts = harness.answer("get_available_fonts");
    // The sizes are asserted before the elements are read by index; index 4 below is the last of
    // the five code fonts.
    ASSERT_EQ(fonts["prose"].size(), 6u);
    ASSERT_EQ(fonts["code"].size(), 5u);
    EXPECT_EQ(fonts["prose"][0], nlohmann::json::parse(R"({"key":"system","label":"System","css":"system-ui, -apple-system, BlinkMacSystemFont, \"Segoe UI\", sans-serif"})"));
    // Counted after JSON decoding, so the backslashes before the quotes around Segoe UI are not
    // part of the 68 characters.
    EXPECT_EQ(fonts["prose"][0]["css"].get<std::string>().size(), 68u);
    EXPECT_EQ(fonts["code"][4]["key"], "sf-mono");
    EXPECT_EQ(fonts["code"][4]["css"], "'SF Mono', Menlo, Consolas, monospace");
}

TEST_F(FontAndChangelogCommands, SystemFonts)
{
    auto families = harness.answer("list_system_fonts");
    ASSERT_TRUE(families.is_array());
    // The list comes from the fonts installed on the machine, so this test needs DejaVu Sans to be
    // present there.
    EXPECT_NE(std::find(families.begin(), families.end(), "DejaVu Sans"), families.end());
    EXPECT_EQ(harness.answer("is_system_font_available", {{"family", "DejaVu Sans"}}), true);
    // Family names are compared with their case, so the lower-case spelling of an installed font
    // is not available. An empty or unknown name is answered with false, not with an error.
    EXPECT_EQ(harness.answer("is_system_font_available", {{"family", "dejavu sans"}}), false);
    EXPECT_EQ(harness.answer("is_system_font_available", {{"family", ""}}), false);
    EXPECT_EQ(harness.answer("is_system_font_available", {{"family", "No Such Font"}}), false);
    // A number in place of the name is a different matter from an unknown font: the call is
    // refused, and the message must name both the argument and the command.
    auto refused = harness.refusal("is_system_font_available", {{"family", 3}});
    EXPECT_NE(refused.find("family"), std::string::npos) << refused;
    EXPECT_NE(refused.find("is_system_font_available"), std::string::npos) << refused;
}

} // namespace
} // namespace ostrel

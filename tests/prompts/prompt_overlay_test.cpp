// The overlay file on a real folder: how a read classifies a file, what loading applies, exact
// round trips of awkward texts, and what a write leaves behind.

#include <gtest/gtest.h>

#include <fstream>

#include "prompts/prompt_overlay.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::prompts {
namespace {

using testing::TempDir;

// Gives the names without their folder, sorted because directory_iterator promises no order.
// Entries of every kind are listed, so a leftover temporary or backup file shows up in the
// comparisons.
std::vector<std::string> files_in(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PromptOverlay, ReadingClassifiesTheFileAndLoadingAppliesIt)
{
    const auto& builtin = builtin_prompt_config();
    // The rows mark the borders between states. A file that is empty or holds comments alone is
    // invalid, not absent, while an empty prompts map is ok. One entry with a language or
    // description turns the whole file legacy, even under an unknown id such as x. Another version
    // number or an unknown field like colour does no harm.
    struct Case {
        const char* name;
        std::optional<std::string> text; // none: no file
        OverlayState state;
        std::set<std::string, std::less<>> customized;
        // Rows that stop after the customized set look at inline-insert and expect its built-in
        // texts, since system and user stay empty.
        const char* prompt = "inline-insert";
        std::optional<std::string> system; // the effective text; none: the built-in one
        std::optional<std::string> user;
    } cases[] = {
        {"no file", std::nullopt, OverlayState::None, {}},
        {"empty file", "", OverlayState::Invalid, {}},
        {"comments only", "# nothing here\n", OverlayState::Invalid, {}},
        {"no prompts key", "version: 1\n", OverlayState::Invalid, {}},
        {"not YAML", "prompts: [unclosed\n", OverlayState::Invalid, {}},
        {"not UTF-8", "prompts:\n  inline-insert:\n    system: \xff\xfe\n", OverlayState::Invalid, {}},
        {"prompts as a list", "prompts:\n  - inline-insert\n", OverlayState::Invalid, {}},
        {"a text that is a list", "prompts:\n  inline-insert:\n    system: [1]\n", OverlayState::Invalid, {}},
        {"duplicate entry", "prompts:\n  inline-insert:\n    system: a\n  inline-insert:\n    system: b\n", OverlayState::Invalid, {}},
        {"duplicate field", "prompts:\n  inline-insert:\n    system: a\n    system: b\n", OverlayState::Invalid, {}},
        {"empty map", "prompts: {}\n", OverlayState::Ok, {}},
        {"entry without value", "prompts:\n  inline-insert:\n", OverlayState::Ok, {"inline-insert"}},
        {"system only, any version", "version: 7\nprompts:\n  inline-insert:\n    system: S\n    colour: red\n", OverlayState::Ok,
         {"inline-insert"}, "inline-insert", "S"},
        {"user gained", "prompts:\n  document-chat:\n    user: \"U {{x}}\"\n", OverlayState::Ok, {"document-chat"}, "document-chat",
         std::nullopt, "U {{x}}"},
        {"unknown names skipped", "prompts:\n  nope:\n    system: x\n  batch-playbook-head:\n    system: P\n", OverlayState::Ok,
         {"batch-playbook-head"}, "batch-playbook-head", "P"},
        {"legacy copy", "prompts:\n  inline-insert:\n    system: S\n  document-chat:\n    language: en\n    system: s\n",
         OverlayState::Legacy, {}},
        {"legacy by description", "version: 1\nprompts:\n  x:\n    description: d\n", OverlayState::Legacy, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row, so the file of one case cannot be found by the next, and the
        // count of files at the end starts from zero.
        TempDir dir;
        auto path = dir / "prompts.yaml";
        if (c.text)
            dir.write("prompts.yaml", *c.text);
        EXPECT_EQ(read_prompt_overlay(path).state, c.state);
        auto loaded = load_prompts(path);
        // An invalid or legacy overlay is a state and not an error: loading succeeds and carries
        // on with the built-in texts.
        ASSERT_TRUE(loaded) << loaded.error().message();
        EXPECT_EQ(loaded->overlay_state, c.state);
        // An entry without a value counts as customized although both of its texts stay built in,
        // so the set follows the entries of the file and not the differences in text.
        EXPECT_EQ(loaded->customized, c.customized);
        // An unknown name in the file adds no prompt: with nope in the overlay the config keeps
        // its fixed size.
        EXPECT_EQ(loaded->config.prompts.size(), kPromptCount);
        const auto& effective = loaded->config.prompts.at(c.prompt);
        const auto& original = builtin.prompts.at(c.prompt);
        EXPECT_EQ(effective.system, c.system.value_or(original.system));
        // Both sides are optionals, since a prompt may have no built-in user template. The
        // document-chat row gains one this way, from none to U {{x}}.
        EXPECT_EQ(effective.user, c.user ? c.user : original.user);
        // Loading never touches the file.
        if (c.text)
            EXPECT_EQ(testing::read_text(path), *c.text);
        else
            EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(files_in(dir.path()).size(), c.text ? 1u : 0u);
    }
}

TEST(PromptOverlay, ProblemsAreLoggedWithTheirTexts)
{
    TempDir dir;
    auto path = dir / "prompts.yaml";
    // The capture has to exist before the first load. Its lines add up over the three loads, and
    // each check looks for a text that its own load should produce.
    testing::LogCapture log;
    dir.write("prompts.yaml", "prompts:\n  - a\n");
    ASSERT_TRUE(load_prompts(path));
    // A wrong shape gives two messages: this one says what is wrong, the next one names the file
    // and says which texts are in use.
    EXPECT_TRUE(log.contains("Prompts overlay has an unexpected shape: prompts: invalid type: sequence, expected a map"));
    EXPECT_TRUE(log.contains("User prompts overlay at " + path.string() +
                             " is invalid — running on bundled defaults. The file was left untouched; fix it or remove it to silence this warning."));
    dir.write("prompts.yaml", "prompts:\n  a:\n    description: x\n");
    ASSERT_TRUE(load_prompts(path));
    EXPECT_TRUE(log.contains("Prompts overlay at " + path.string() +
                             " is a full copy from an older build and is ignored — running on bundled defaults. Restore all defaults in Settings → Prompts archives it as prompts.yaml.legacy.bak."));
    dir.write("prompts.yaml", "prompts:\n  nope:\n    system: x\n");
    ASSERT_TRUE(load_prompts(path));
    EXPECT_TRUE(log.contains("Ignoring unknown prompt nope in overlay " + path.string()));
}

TEST(PromptOverlay, WrittenTextsReadBackExactly)
{
    // Texts that YAML would change if written carelessly. Plain null, 123 and ~ read back as other
    // types unless quoted, line breaks at the start or end depend on the block style, and carriage
    // returns or the separator U+2028 can be taken for line breaks.
    const std::vector<std::string> texts = {
        "no final line break",
        "two final line breaks\n\n",
        "  leading and trailing spaces  ",
        "a line with a trailing space \nnext\n",
        "",
        "\n",
        "\n\n\nthree leading breaks",
        "   indented first line\nsecond\n",
        "tab\tand 'single' \"double\" # hash: colon - dash\n",
        "- starts like a list item",
        "{{#if x}}\n  {{{y}}}\n{{/if}}\n",
        "crlf\r\nline\r\n",
        "żółć 😀 \xE2\x80\xA8 separator",
        "null",
        "123",
        "~",
    };
    TempDir dir;
    // The data folder is not made here, so the write has to create it.
    auto path = dir / "data" / "prompts.yaml";
    PromptOverlay overlay;
    for (std::size_t idx = 0; idx < texts.size(); ++idx) {
        // There are 16 texts for 15 prompt ids, so idx 15 wraps round to the first id and gets the
        // suffix -15 to keep its key apart. Reading the overlay does not drop unknown names;
        // loading does that.
        auto name = std::string(prompt_id_name(kAllPromptIds[idx % kPromptCount])) + (idx < kPromptCount ? "" : "-" + std::to_string(idx));
        // The user text is taken from the other end of the list: entry 0 pairs the first text with
        // ~ and entry 15 the reverse. That way each text goes through both fields.
        overlay[name] = PromptOverlayEntry{texts[idx], texts[texts.size() - 1 - idx]};
    }
    overlay["system-only"] = PromptOverlayEntry{"S", std::nullopt};
    overlay["user-only"] = PromptOverlayEntry{std::nullopt, "U"};
    ASSERT_TRUE(write_prompt_overlay(path, overlay));

    auto written = testing::read_text(path);
    EXPECT_TRUE(written.starts_with(kOverlayHeader));
    // The length of the header is pinned, so a change to its wording has to change this number
    // too.
    EXPECT_EQ(kOverlayHeader.size(), 384u);
    EXPECT_TRUE(written.substr(kOverlayHeader.size()).starts_with("version: 1\nprompts:\n")) << written;
    EXPECT_NE(written.find("  system-only:\n    system: S\n"), std::string::npos) << written;
    EXPECT_NE(written.find("  user-only:\n    user: U\n"), std::string::npos);
    auto read = read_prompt_overlay(path);
    ASSERT_EQ(read.state, OverlayState::Ok);
    // The comparison keeps an empty text apart from an absent one: "" must return as "", and the
    // entries with one field must return without the other.
    EXPECT_EQ(read.overlay, overlay);
    EXPECT_EQ(files_in(dir / "data"), std::vector<std::string>{"prompts.yaml"}) << "no temporary file is left";

    // A version other than 1 is written back as 1.
    std::ofstream(path) << "version: 7\nprompts:\n  inline-insert:\n    system: s\n";
    ASSERT_TRUE(write_prompt_overlay(path, read_prompt_overlay(path).overlay));
    // The leading line break in the search ties the version to the start of a line after the
    // header.
    EXPECT_NE(testing::read_text(path).find("\nversion: 1\n"), std::string::npos);
}

TEST(PromptOverlay, WritingMovesDamagedFilesAsideAndRemovesEmptyOverlays)
{
    TempDir dir;
    auto path = dir / "prompts.yaml";
    // An overlay with one entry, used as the thing to write wherever the old file matters more
    // than the new text.
    const PromptOverlay one = {{"inline-insert", PromptOverlayEntry{"S", std::nullopt}}};

    // No file and nothing to write: nothing happens.
    ASSERT_TRUE(write_prompt_overlay(path, {}));
    EXPECT_TRUE(files_in(dir.path()).empty());

    // An ok file written empty is removed.
    ASSERT_TRUE(write_prompt_overlay(path, one));
    ASSERT_TRUE(write_prompt_overlay(path, {}));
    EXPECT_TRUE(files_in(dir.path()).empty());

    // Damaged files go aside first; no backup is ever overwritten.
    testing::LogCapture log;
    dir.write("prompts.yaml", "prompts: [broken\n");
    // The write looks at the file on disk before it replaces it. An unparsable one is renamed, and
    // the new overlay then takes the free name.
    ASSERT_TRUE(write_prompt_overlay(path, one));
    EXPECT_EQ(testing::read_text(dir / "prompts.yaml.bak"), "prompts: [broken\n");
    EXPECT_TRUE(log.contains("Prompts overlay " + path.string() + " was unparsable - moved aside to " + (dir / "prompts.yaml.bak").string() +
                             " before writing"));
    EXPECT_EQ(read_prompt_overlay(path).overlay, one);

    // By now prompts.yaml.bak is taken, and each earlier write left an ok file that dir.write
    // damages again. Two moves in quick succession therefore need two further names.
    for (const char* damaged : {"second: [broken\n", "third: [broken\n"}) {
        dir.write("prompts.yaml", damaged);
        ASSERT_TRUE(write_prompt_overlay(path, one));
    }
    auto names = files_in(dir.path());
    // The four are prompts.yaml, the first backup and one backup for each damaged text of the
    // loop.
    ASSERT_EQ(names.size(), 4u) << ::testing::PrintToString(names);
    EXPECT_EQ(testing::read_text(dir / "prompts.yaml.bak"), "prompts: [broken\n");
    std::set<std::string> moved;
    for (const auto& name : names) {
        if (name == "prompts.yaml" || name == "prompts.yaml.bak")
            continue;
        EXPECT_TRUE(name.starts_with("prompts.2") && name.ends_with(".yaml.bak")) << name;
        moved.insert(testing::read_text(dir / name));
    }
    // Both texts being present shows that the second move did not land on the backup of the first.
    EXPECT_EQ(moved, (std::set<std::string>{"second: [broken\n", "third: [broken\n"}));

    // A legacy copy written empty leaves only its backup.
    TempDir legacy;
    auto legacy_path = legacy / "prompts.yaml";
    legacy.write("prompts.yaml", "prompts:\n  inline-insert:\n    description: old\n    system: s\n");
    ASSERT_TRUE(write_prompt_overlay(legacy_path, {}));
    // The overlay is empty, so after the move nothing is written. A legacy file gets the suffix
    // .legacy.bak and not the .bak of an unparsable one.
    EXPECT_EQ(files_in(legacy.path()), std::vector<std::string>{"prompts.yaml.legacy.bak"});
}

} // namespace
} // namespace ostrel::prompts

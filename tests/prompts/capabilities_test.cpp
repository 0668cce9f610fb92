// The capabilities manifest: the built-in one, its validation and the selection of its texts.

#include <gtest/gtest.h>

#include "prompts/capabilities.hpp"

namespace ostrel::prompts {
namespace {

// Checks the capabilities manifest in its three stages: reading the YAML, validating what was
// read, and picking the prompt texts for a scope, a set of features and a model tier. The two text
// builders supply small manifests, so a case spells out just the entry it is about. Reading and
// validating are separate calls, and their tests keep them apart: a manifest can be well formed
// for the reader and still be turned down by validation.
std::string manifest_text(const std::string& entries, const std::string& version = "version: 1\n")
{
    return version + "capabilities:\n" + entries;
}

// The values go into single-quoted YAML scalars, so leading and trailing spaces survive; a value
// containing a single quote would break the text.
std::string entry(const std::string& id, const std::string& full = "text", const std::string& eval = "evals/capabilities/x.jsonl")
{
    return "- id: '" + id + "'\n  scope: static\n  prompt:\n    full: '" + full + "'\n  eval: '" + eval + "'\n";
}

TEST(Capabilities, BuiltinManifest)
{
    auto manifest = capability_manifest();
    ASSERT_TRUE(manifest) << manifest.error().message();
    // Compares the pointers, not the contents: repeated calls have to hand out the same manifest.
    EXPECT_EQ(*manifest, *capability_manifest());
    const auto& list = (*manifest)->capabilities;
    ASSERT_EQ(list.size(), 4u);
    std::vector<std::string> ids;
    for (const auto& capability : list) {
        ids.push_back(capability.id);
        EXPECT_EQ(capability.scope, CapabilityScope::Static);
        // The eval path follows from the id, so renaming a capability means renaming its eval file
        // too.
        EXPECT_EQ(capability.eval, "evals/capabilities/" + capability.id + ".jsonl");
        EXPECT_TRUE(capability.prompt.full.ends_with(".\n")) << capability.id;
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"markdown_baseline", "mermaid", "variables", "placeholders"}));
    EXPECT_EQ(list[1].feature, "mermaid");
    // With no simple text, mermaid contributes nothing for the small tier even when its feature is
    // on.
    EXPECT_FALSE(list[1].prompt.simple);
    EXPECT_EQ(list[2].feature, "variables");
    EXPECT_FALSE(list[0].feature);

    // `bytes` is the size of the joined text in UTF-8 bytes, so an edit to a built-in text changes
    // these numbers. Features are listed with "variables" first, although mermaid precedes it in
    // the manifest; their order does not have to match.
    struct Case {
        std::vector<std::string> features;
        ModelTier tier;
        std::size_t bytes;
        const char* starts;
    } cases[] = {
        {{"variables", "mermaid"}, ModelTier::Full, 4505, "Documents are Markdown files. When writing"},
        {{"variables"}, ModelTier::Full, 2644, "Documents are Markdown files. When writing"},
        {{"variables", "mermaid"}, ModelTier::Small, 1361, "Documents are Markdown. Write standard"},
    };
    for (const auto& c : cases) {
        auto text = select_capability_prompts(list, CapabilityScope::Static, c.features, c.tier);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->size(), c.bytes);
        EXPECT_TRUE(text->starts_with(c.starts));
        // The stored texts end in a newline, which must be trimmed from the result; between two
        // texts it is replaced by one blank line, as the next check shows.
        EXPECT_FALSE(text->ends_with("\n"));
        EXPECT_NE(text->find(".\n\nLines starting with `$`"), std::string::npos);
    }
    // The built-in entries are all static, so the session scope yields no value at all rather than
    // an empty string.
    EXPECT_FALSE(select_capability_prompts(list, CapabilityScope::Session, std::vector<std::string>{"mermaid"}, ModelTier::Full));
}

TEST(Capabilities, Selection)
{
    // One entry per rule: `always` has spaces to trim, `gated` needs a feature, `blank_simple` has
    // a simple text of spaces, and `later` belongs to the other scope.
    auto manifest = read_capability_manifest(manifest_text(
        "- {id: always, scope: static, prompt: {full: \"  A full \\n\", simple: ' A simple '}, eval: e}\n"
        "- {id: gated, feature: Mermaid, scope: static, prompt: {full: B}, eval: e}\n"
        "- {id: blank_simple, scope: static, prompt: {full: C, simple: '  '}, eval: e}\n"
        "- {id: later, scope: session, prompt: {full: D, simple: d}, eval: e}\n"));
    ASSERT_TRUE(manifest) << manifest.error().message();
    const auto& list = manifest->capabilities;
    auto select = [&](CapabilityScope scope, std::vector<std::string> features, ModelTier tier) {
        return select_capability_prompts(list, scope, features, tier);
    };
    // The gated entry is skipped without leaving an extra blank line between its neighbours.
    EXPECT_EQ(select(CapabilityScope::Static, {}, ModelTier::Full), "A full\n\nC");
    EXPECT_EQ(select(CapabilityScope::Static, {"mermaid"}, ModelTier::Full), "A full\n\nC"); // names are exact
    EXPECT_EQ(select(CapabilityScope::Static, {"Mermaid"}, ModelTier::Full), "A full\n\nB\n\nC");
    // The small tier does not fall back to the full text: `gated` has no simple text and
    // `blank_simple` has a blank one, so both drop out and only `always` is left.
    EXPECT_EQ(select(CapabilityScope::Static, {"Mermaid"}, ModelTier::Small), "A simple");
    EXPECT_EQ(select(CapabilityScope::Session, {}, ModelTier::Small), "d");
}

TEST(Capabilities, Validation)
{
    // The first case is valid because ids are compared untrimmed, so "a" and " a " differ, yet an
    // id of nothing but spaces counts as empty. A manifest without a version reads as 0 and is
    // rejected for that, unlike a prompt configuration, where a missing version means 1.
    struct Case {
        std::string text;
        const char* error; // nullptr: valid
    } cases[] = {
        {manifest_text(entry("a") + entry(" a ")), nullptr},
        {"capabilities: []\n", "capabilities.yaml declares version 0 but this build supports version 1 — bump the loader alongside the manifest schema"},
        {manifest_text("", "version: 2\n"), "capabilities.yaml declares version 2 but this build supports version 1 — bump the loader alongside the manifest schema"},
        {manifest_text(entry("  ")), "capabilities.yaml has an entry with an empty id"},
        {manifest_text(entry("a") + entry("a")), "capabilities.yaml has a duplicate capability id: 'a'"},
        {manifest_text(entry("a", " \n ")), "capability 'a' has an empty prompt.full"},
        {manifest_text(entry("a", "t", "  ")), "capability 'a' is missing its eval set reference — every entry must point at an eval file (evals/capabilities/…)"},
    };
    for (const auto& c : cases) {
        auto manifest = read_capability_manifest(c.text);
        // Even the invalid cases must get through the reader, since the message under test belongs
        // to validation.
        ASSERT_TRUE(manifest) << c.text << manifest.error().message();
        auto valid = validate_capability_manifest(*manifest);
        if (!c.error) {
            EXPECT_TRUE(valid) << c.text << valid.error().message();
        } else {
            ASSERT_FALSE(valid) << c.text;
            EXPECT_EQ(valid.error().message(), c.error);
        }
    }
}

TEST(Capabilities, ReaderRefusals)
{
    // Unknown keys are skipped both in the entry and in its prompt.
    auto ignored = read_capability_manifest(manifest_text("- {id: a, scope: static, prompt: {full: t, tone: x}, eval: e, owner: me}\n"));
    ASSERT_TRUE(ignored) << ignored.error().message();
    EXPECT_EQ(ignored->capabilities.size(), 1u);

    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {manifest_text("- {id: a, scope: global, prompt: {full: t}, eval: e}\n"),
         "capabilities[0].scope: unknown variant `global`, expected `static` or `session` at line 3 column 18"},
        {manifest_text("- {id: a, id: b, scope: static, prompt: {full: t}, eval: e}\n"),
         "capabilities[0]: duplicate field `id` at line 3 column 11"},
        {manifest_text("- {id: a, scope: static, prompt: {simple: t}, eval: e}\n"),
         "capabilities[0].prompt: missing field `full` at line 3 column 34"},
        {manifest_text("- {id: a, scope: static, prompt: {full: t}}\n"), "capabilities[0]: missing field `eval` at line 3 column 3"},
    };
    for (const auto& c : cases) {
        auto manifest = read_capability_manifest(c.text);
        ASSERT_FALSE(manifest) << c.text;
        EXPECT_EQ(manifest.error().message(), c.error);
    }
}

} // namespace
} // namespace ostrel::prompts

// The built-in legal documents: the cut of a body from its front matter, the strict manifest
// reader, and the start-up verification of the digests, on the built-in set and on made-up sets.

#include <thread>

#include <gtest/gtest.h>

#include "legal/legal_body.hpp"
#include "legal/legal_manifest.hpp"
#include "legal/legal_test_support.hpp"
#include "legal/manifest_verification.hpp"
#include "util/content_hash.hpp"

namespace ostrel {
namespace {

using testing::TestDocument;
using testing::TestTexts;

TEST(LegalBodyTest, CutsTheFrontMatterOnLineFeedsOnly)
{
    struct Case {
        std::string text;
        std::string body;
    };
    // The cut runs through the line feed after the closing dashes, so in the first case the blank
    // line before the heading stays in the body. Only the first closing line ends the block; later
    // dashes are body text. Where no complete block is recognised, as with an unclosed one or CR
    // LF line ends, the whole text comes back.
    const Case cases[] = {
        {"---\nid: tos\n---\n\n# Terms\n", "\n# Terms\n"},
        {"---\nid: tos\n---\n", ""},
        {"# No front matter\n", "# No front matter\n"},
        {"---\nid: tos\nnever closed\n", "---\nid: tos\nnever closed\n"},
        // The closing line must begin at byte 4 or later: an empty block is not recognised.
        {"---\n---\nbody\n", "---\n---\nbody\n"},
        {"---\nid: a\n---\nx\n---\ny\n", "x\n---\ny\n"},
        {"---\r\nid: tos\r\n---\r\nbody\r\n", "---\r\nid: tos\r\n---\r\nbody\r\n"},
        {"---", "---"},
        {"", ""},
    };
    for (const auto& test : cases)
        EXPECT_EQ(legal::cut_front_matter(test.text), test.body) << test.text;
}

TEST(LegalManifestTest, TheBuiltInSetVerifiesAndListsTheThreeDocuments)
{
    ASSERT_TRUE(legal::verify_legal_manifest()) << legal::verify_legal_manifest().error().message();
    auto manifest = legal::legal_manifest();
    ASSERT_TRUE(manifest);
    // Fatal, because the checks below index the list up to 2 and would read past a shorter one.
    ASSERT_EQ((*manifest)->documents.size(), 3u);
    const auto& documents = (*manifest)->documents;
    EXPECT_EQ(documents[0].id, "tos");
    // Versions are pinned as literals, so a new version of a built-in document needs the same
    // change here.
    EXPECT_EQ(documents[0].version, "2.9.3");
    EXPECT_TRUE(documents[0].required);
    EXPECT_EQ(documents[1].id, "privacy");
    EXPECT_EQ(documents[1].version, "2.9.0");
    EXPECT_EQ(documents[2].id, "subprocessors");
    EXPECT_FALSE(documents[2].required);
    for (const auto& document : documents) {
        auto body = legal::document_body(document.id);
        ASSERT_TRUE(body) << document.id;
        EXPECT_TRUE(body->starts_with("\n# ")) << "each body opens with a blank line and a heading: " << document.id;
    }
    // An id outside the set must give no result at all, since an empty body would count as one.
    EXPECT_FALSE(legal::document_body("marketing"));
}

TEST(LegalManifestTest, EveryCallSharesOneParsedManifest)
{
    const legal::LegalManifest* seen[4] = {};
    std::vector<std::thread> threads;
    // `slot` names an array element, so the captured reference stays good after the loop step
    // ends. Each thread writes its own element, so no lock is needed.
    for (auto& slot : seen)
        threads.emplace_back([&slot] { slot = legal::legal_manifest().value(); });
    for (auto& thread : threads)
        thread.join();
    // The addresses are compared, not the contents: an equal manifest parsed a second time would
    // fail here. The joins above make the threads' writes visible to these reads.
    for (const auto* manifest : seen)
        EXPECT_EQ(manifest, seen[0]);
}

TEST(LegalManifestTest, AChangedBodyFailsVerificationNamingBothDigests)
{
    TestDocument edited{.id = "tos"};
    // TestTexts hashes `body` for the manifest but takes `text_override` as the text, so the added
    // line changes the text and not the recorded digest.
    edited.text_override = testing::front_matter_text(edited) + "An added line.\n";
    TestTexts texts({TestDocument{.id = "privacy"}, edited});
    auto verified = legal::verify_legal_manifest(texts.set());
    ASSERT_FALSE(verified);
    auto actual = sha256_hex(edited.body + "An added line.\n");
    EXPECT_EQ(verified.error().message(),
              "legal document 'tos' sha mismatch (manifest=" + sha256_hex(edited.body) + ", actual=" + actual +
                  "). Run cmake --build build --target legal_manifest.");
}

TEST(LegalManifestTest, VerificationLooksOnlyAtTheBodyAndComparesExactly)
{
    {
        // A change inside the front matter leaves the digest as it was.
        TestDocument document{.id = "tos"};
        // Version 9.9.9 differs from the 1.0.0 in the manifest, and verification still passes: the
        // front matter's fields are not compared with the entry.
        document.text_override = "---\nid: tos\nversion: 9.9.9\nnotes: anything\n---\n" + document.body;
        TestTexts texts({document});
        EXPECT_TRUE(legal::verify_legal_manifest(texts.set()));
    }
    {
        // The blank line after the closing delimiter belongs to the body.
        TestDocument document{.id = "tos", .body = "\n# Title\n"};
        // The manifest holds the digest of "\n# Title\n", but the cut leaves "# Title\n", one byte
        // less, and that is enough to fail.
        document.text_override = "---\nid: tos\n---\n# Title\n";
        TestTexts texts({document});
        EXPECT_FALSE(legal::verify_legal_manifest(texts.set()));
    }
    {
        // A text without front matter is hashed whole.
        TestDocument document{.id = "tos", .body = "# Whole text\n"};
        document.text_override = "# Whole text\n";
        TestTexts texts({document});
        EXPECT_TRUE(legal::verify_legal_manifest(texts.set()));
    }
    {
        TestDocument document{.id = "tos"};
        TestTexts texts({document});
        auto digest = sha256_hex(document.body);
        std::string upper;
        for (char c : digest)
            upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        // The edit counts because `set()` writes the JSON out anew when called. The value is the
        // same digest in upper-case hex, but the comparison is of text, so it is a mismatch.
        texts.manifest["documents"][0]["sha256"] = upper;
        auto verified = legal::verify_legal_manifest(texts.set());
        ASSERT_FALSE(verified);
        EXPECT_NE(verified.error().message().find("sha mismatch (manifest=" + upper + ", actual=" + digest + ")"),
                  std::string::npos);
    }
}

TEST(LegalManifestTest, AnEntryWithoutABodyStopsVerificationAtTheFirstFailure)
{
    TestTexts texts({TestDocument{.id = "tos"}, TestDocument{.id = "cookies"}, TestDocument{.id = "privacy"}});
    auto set = texts.set();
    // The array keeps `tos` and `privacy` and drops `cookies`, while the manifest text still lists
    // all three. `set` then refers to this local array, which must outlive the verification.
    legal::LegalText only_tos[] = {set.documents[0], set.documents[2]};
    set.documents = only_tos;
    auto verified = legal::verify_legal_manifest(set);
    ASSERT_FALSE(verified);
    EXPECT_EQ(verified.error().message(),
              "legal manifest references document id 'cookies' but no bundled body is registered in legal::document_body");

    // A manifest without entries leaves nothing to check, so it passes.
    TestTexts empty({});
    EXPECT_TRUE(legal::verify_legal_manifest(empty.set()));
}

TEST(LegalManifestTest, AManifestThatDoesNotFitItsFormatIsRefusedWhole)
{
    struct Case {
        std::string name;
        std::function<void(nlohmann::ordered_json&)> change;
        std::string reason; // what the reader reports beneath the user's message
    };
    // Each change breaks one rule of an otherwise valid manifest. 2147483648 is 2^31, one above
    // the largest signed 32-bit value. The float is written out as `1.0` and refused although its
    // value is whole.
    const Case cases[] = {
        {"missing threshold", [](auto& m) { m["documents"][0].erase("requires_reaccept_above_version"); },
         "missing field `requires_reaccept_above_version`"},
        {"order beyond 32 bits", [](auto& m) { m["documents"][0]["order"] = 2147483648LL; }, "expected i32"},
        {"order as a float", [](auto& m) { m["documents"][0]["order"] = 1.0; }, "expected i32"},
        {"required as text", [](auto& m) { m["documents"][0]["required"] = "true"; }, "expected a boolean"},
        {"no documents", [](auto& m) { m.erase("documents"); }, "missing field `documents`"},
        {"documents not a list", [](auto& m) { m["documents"] = 3; }, "expected a sequence"},
        {"no generated_at", [](auto& m) { m.erase("generated_at"); }, "missing field `generated_at`"},
    };
    for (const auto& test : cases) {
        // A new set for each case keeps one change from reaching the next. The change must come
        // before `set()`, which makes the JSON text from `manifest`.
        TestTexts texts({TestDocument{.id = "tos"}});
        test.change(texts.manifest);
        auto parsed = legal::parse_legal_manifest(texts.set().manifest_json);
        ASSERT_FALSE(parsed) << test.name;
        EXPECT_NE(parsed.error().message().find(test.reason), std::string::npos)
            << test.name << ": " << parsed.error().message();
        // The same text gives two messages: the parser names the field or type at fault, while
        // verification answers each of these cases with one fixed sentence.
        auto verified = legal::verify_legal_manifest(texts.set());
        ASSERT_FALSE(verified) << test.name;
        EXPECT_EQ(verified.error().message(),
                  "bundled legal manifest.json malformed — run cmake --build build --target legal_manifest")
            << test.name;
    }

    // Written as text because a JSON object value holds a key once and could not carry the
    // duplicate.
    auto duplicate = legal::parse_legal_manifest(
        R"({"manifest_version": "1", "manifest_version": "2", "generated_at": "x", "documents": []})");
    ASSERT_FALSE(duplicate);
    EXPECT_NE(duplicate.error().message().find("duplicate field `manifest_version`"), std::string::npos);
    EXPECT_FALSE(legal::parse_legal_manifest("{\"manifest_version\": \"1\""));
}

TEST(LegalManifestTest, KeysTheFormatDoesNotNameAreIgnored)
{
    TestTexts texts({TestDocument{.id = "tos", .order = -5}});
    texts.manifest["documents"][0]["effective_date"] = "2025-01-01";
    // An unknown key is ignored at the top level as well as inside an entry, even when its value
    // is null.
    texts.manifest["signature"] = nullptr;
    auto parsed = legal::parse_legal_manifest(texts.set().manifest_json);
    ASSERT_TRUE(parsed) << parsed.error().message();
    EXPECT_EQ(parsed->documents.at(0).order, -5);
    EXPECT_EQ(parsed->documents.at(0).title, "Title of tos");
}

} // namespace
} // namespace ostrel

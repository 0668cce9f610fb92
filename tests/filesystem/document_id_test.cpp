#include <set>
#include <string>

#include <gtest/gtest.h>

#include "filesystem/document_id.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

TEST(DocumentId, FormIsExact)
{
    EXPECT_TRUE(is_valid_document_id("doc_0123456789ab"));
    for (const char* text : {"doc_0123456789AB", "doc_0123456789a", "DOC_0123456789ab", "doc_0123456789abc", "doc_012345678g9a", ""})
        EXPECT_FALSE(is_valid_document_id(text)) << text;
}

TEST(DocumentId, GeneratedIdsAreValidAndDistinct)
{
    std::set<std::string> ids;
    for (int i = 0; i < 2000; ++i) {
        std::string id = generate_document_id();
        EXPECT_TRUE(is_valid_document_id(id)) << id;
        ids.insert(std::move(id));
    }
    EXPECT_EQ(ids.size(), 2000u);
}

TEST(DocumentId, OnlyANonEmptyTextCountsAsId)
{
    struct Case {
        const char* yaml;
        std::optional<std::string> id;
    };
    const Case cases[] = {
        {"id: abc", "abc"},
        {"id: !custom abc", "abc"},
        {"id: !!str 42", "42"},
        {"title: A\nid: 'doc_x'", "doc_x"},
        {"id: 42", std::nullopt},
        {"id: ''", std::nullopt},
        {"id:", std::nullopt},
        {"id: ~", std::nullopt},
        {"id: true", std::nullopt},
        {"id: [x]", std::nullopt},
        {"- id: x", std::nullopt},
        {"id: [unclosed", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frontmatter_id_from_yaml(c.yaml), c.id) << c.yaml;
}

TEST(DocumentId, ReadsFromFilesCheaply)
{
    testing::TempDir dir;
    // Each file read from disk, and the same bytes read by a caller that holds them already.
    auto id_of = [&](const std::string& name, const std::string& text) {
        auto from_file = read_document_id_from_file(dir.write(name, text));
        EXPECT_EQ(document_id_from_bytes(text), from_file) << name;
        return from_file;
    };
    const std::string filler(70000, 'x');
    EXPECT_EQ(id_of("small.md", "---\nid: doc_aaaaaaaaaaaa\n---\nBody"), "doc_aaaaaaaaaaaa");
    EXPECT_EQ(id_of("big.md", "\n---\nid: doc_bbbbbbbbbbbb\n---\n" + filler), "doc_bbbbbbbbbbbb");
    EXPECT_EQ(id_of("prose.md", filler + "\n---\nid: doc_cccccccccccc\n---\n"), std::nullopt);
    EXPECT_EQ(id_of("none.md", "# Just a title\n"), std::nullopt);
    EXPECT_EQ(read_document_id_from_file(dir / "missing.md"), std::nullopt);
    // A short file with a bad byte is still read as a whole (the replacement characters do not
    // make it look longer than it is).
    std::string bad = "---\nid: doc_dddddddddddd\n---\n";
    bad += std::string(30000, '\xFF');
    EXPECT_EQ(id_of("bad-bytes.md", bad), "doc_dddddddddddd");
    // A large file must be valid UTF-8 throughout.
    std::string large_bad = "---\nid: doc_eeeeeeeeeeee\n---\n" + filler + "\xFF";
    EXPECT_EQ(id_of("large-bad.md", large_bad), std::nullopt);
    // Exactly as long as the first read: not known to be whole, so it is read again.
    std::string exact = "---\nid: doc_ffffffffffff\n---\n";
    exact += std::string(kDocumentIdReadLimit - exact.size() - 1, 'x') + "\xFF";
    EXPECT_EQ(id_of("exact.md", exact), std::nullopt);
    exact.back() = 'x';
    EXPECT_EQ(id_of("exact-valid.md", exact), "doc_ffffffffffff");
}

} // namespace
} // namespace ostrel

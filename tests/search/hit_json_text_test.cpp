// The search's answer written as JSON text must be byte for byte nlohmann's dump() of the hits'
// tree: the page parses either, and a difference in escaping would change what it shows.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "search/hit_json_text.hpp"
#include "search/workspace_text_search.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::search {
namespace {

namespace fs = std::filesystem;

std::string dumped(const std::string& text) { return nlohmann::ordered_json(text).dump(); }

std::string written(const std::string& text)
{
    std::string out = "x"; // appended to what is there
    append_json_string(out, text);
    return out.substr(1);
}

// The answer's pieces one after another; none of them may be empty.
std::string joined(const std::vector<std::string>& pieces)
{
    std::string text;
    for (const std::string& piece : pieces) {
        EXPECT_FALSE(piece.empty()) << "an empty piece";
        text += piece;
    }
    return text;
}

TEST(HitJsonText, StringsAreEscapedAsDumpEscapesThem)
{
    std::vector<std::string> texts = {
        "",
        "plain words, long enough to be passed eight bytes at a time",
        "\"quoted\" and \\back\\slashed\\\"",
        "tab\there, line\nfeed, return\r, form\ffeed, back\bspace",
        std::string("nul\0inside", 10),
        "\x01\x02\x1B\x1F\x7F end",
        "Gr\xC3\xBC\xC3\x9F" "e \xCF\x83\xCE\xAE\xCE\xBC\xCE\xB5\xCF\x81\xCE\xB1 \xE6\x9C\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBD",
        "\xE2\x80\xA8 and \xE2\x80\xA9 (line and paragraph separators stay as they are)",
        "a\"b\\c\nd\x1F" "e\xC3\xA4" "f \"\"\"\"\"\"\"\" \\\\\\\\\\\\\\\\",
    };
    // Every byte value below 0x80 alone and at each place of an eight-byte word.
    for (int byte = 0; byte < 0x80; ++byte)
        for (std::size_t at = 0; at < 9; ++at)
            texts.push_back(std::string(at, 'a') + static_cast<char>(byte) + std::string(8 - at, 'z'));
    for (const std::string& text : texts)
        EXPECT_EQ(written(text), dumped(text)) << text;
}

TEST(HitJsonText, TextThatIsNotUtf8IsRefusedAsDumpRefusesIt)
{
    const std::string texts[] = {
        "stray \xFF byte",
        "lone continuation \x80",
        "overlong \xC0\xAF slash",
        "overlong \xE0\x80\xAF",
        "surrogate \xED\xA0\x80",
        "above U+10FFFF \xF4\x90\x80\x80",
        "cut short \xE6\x9C",
        "cut at the end \xC3",
        "\xC3\xA4 fine, then \xC3\x28",
    };
    for (const std::string& text : texts) {
        std::string theirs, ours;
        try {
            (void)dumped(text);
        } catch (const nlohmann::json::exception& error) {
            theirs = error.what();
        }
        try {
            (void)written(text);
        } catch (const nlohmann::json::exception& error) {
            ours = error.what();
        }
        EXPECT_FALSE(theirs.empty()) << text;
        EXPECT_EQ(ours, theirs) << text;
    }
}

TEST(HitJsonText, HitsAreWrittenAsTheirTreeDumps)
{
    WorkspaceSearchHit hit;
    hit.file_path = "/ws/\"odd\"\\name \xC3\xA4.md";
    hit.file_name = "\"odd\"\\name \xC3\xA4.md";
    hit.line_number = 18446744073709551615ULL;
    hit.line_content = "the \"needle\"\t\x01";
    hit.context_before = "";
    hit.context_after = "\xE6\x9C\xAC \\";
    for (const float score : {1.0f, 0.5f, 0.1f, 0.0f, 2.5e-8f}) {
        hit.score = score;
        std::string path_json, name_json, out;
        append_json_string(path_json, hit.file_path);
        append_json_string(name_json, hit.file_name);
        append_hit_json(out, path_json, name_json, hit);
        EXPECT_EQ(out, to_json(hit).dump()) << score;
    }
}

// The search's own JSON text, beside the tree of the same search dumped: limits, several roots,
// names with quotes, and lines with every kind of escape.
TEST(HitJsonText, SearchAnswerEqualsTheDumpOfItsHits)
{
    testing::TempDir one, two;
    one.write("a \"quoted\" name.md", "x\nneedle \"one\"\t\\\nneedle \x01 two\r\nend\n");
    one.write("sub/b.md", "needle \xC3\xA4\xE6\x9C\xAC\nneedle\n");
    one.write("sub/not-utf8.md", "needle \xFF\n");
    two.write("c.txt", "NEEDLE\nneedle\nneedle\n");
    for (const std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{3},
                                      std::uint64_t{5}, std::uint64_t{100}, UINT64_MAX}) {
        for (const std::vector<fs::path>& roots : {std::vector<fs::path>{}, std::vector<fs::path>{one.path()},
                                                   std::vector<fs::path>{one.path(), two.path()},
                                                   std::vector<fs::path>{two.path(), one.path() / "missing"}}) {
            auto hits = search_workspace_text(roots, "needle", limit);
            auto text = search_workspace_json(roots, "needle", limit);
            ASSERT_TRUE(hits && text);
            EXPECT_EQ(joined(*text), to_json(*hits).dump()) << "limit " << limit << ", roots " << roots.size();
        }
    }
}

// An answer of many MB is written in pieces of about a MB: the same bytes, cut at any limit, with
// the cut inside a file's later pieces, at a file's end, or between roots.
TEST(HitJsonText, LongAnswersInPiecesEqualTheDumpOfTheirHits)
{
    testing::TempDir one, two;
    std::string long_note;
    for (int line_idx = 0; line_idx < 12000; ++line_idx)
        long_note += "the needle of line " + std::to_string(line_idx) + (line_idx % 7 ? " \"quoted\"\n" : " \t\n");
    one.write("long.md", long_note);
    one.write("short.md", "needle\n");
    two.write("long too.md", long_note);
    for (const std::uint64_t limit : {std::uint64_t{1}, std::uint64_t{4000}, std::uint64_t{11999},
                                      std::uint64_t{12000}, std::uint64_t{12001}, std::uint64_t{18000}, UINT64_MAX}) {
        for (const std::vector<fs::path>& roots :
             {std::vector<fs::path>{one.path()}, std::vector<fs::path>{one.path(), two.path()}}) {
            auto hits = search_workspace_text(roots, "NEEDLE", limit);
            auto text = search_workspace_json(roots, "NEEDLE", limit);
            ASSERT_TRUE(hits && text);
            EXPECT_EQ(joined(*text), to_json(*hits).dump()) << "limit " << limit << ", roots " << roots.size();
            if (hits->size() > 8000) {
                EXPECT_GT(text->size(), 3u) << "written in pieces";
            }
        }
    }
}

} // namespace
} // namespace ostrel::search

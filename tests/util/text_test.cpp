#include <string>

#include <gtest/gtest.h>

#include "util/text.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel {
namespace {

TEST(FindSentenceCut, Cases)
{
    struct Case {
        std::string text;
        std::uint64_t tokens;
        std::size_t cut;
    };
    const Case cases[] = {
        // A full stop at 11 with a space at 12; budget 16: the cut keeps the stop, leaves the space.
        {"abcdefghij. klmnopqrstuvwxyz0123", 4, 11},
        // A full stop followed by a digit is no sentence end; the space at 11 ends the first part.
        {"abcdefghi.1 xyzxyzxyz", 3, 12},
        {"abcdefghij", 2, 8},
        // The byte at the budget is inside a two-byte character: cut after that character.
        {"abcdefg\xC3\xA9xyz", 2, 9},
        {"short", 4, 5},
        {"", 3, 0},
        {"", 0, 0},
        {"nonempty", 0, 0},
        {"Wow!\nmore text here", 2, 4},
        // A question mark at the very end of the budget followed by a letter is no sentence end.
        {"abc def?xyz more", 2, 4},
        // The white space after the stop may begin exactly at the limit.
        {"abcdefg. rest of it", 2, 8},
        // Unicode white space counts: U+3000 after a stop.
        {"abcdef.\xE3\x80\x80rest of the text", 2, 7},
        {"abc", std::uint64_t{1} << 62, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find_sentence_cut(c.text, c.tokens), c.cut) << c.text << " / " << c.tokens;
}

TEST(FindSentenceCut, AlwaysOnACharacterBoundary)
{
    const std::string text = "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE7\xAC\xA6 \xF0\x9F\x98\x80\xF0\x9F\x98\x80 end";
    for (std::uint64_t tokens = 0; tokens < 10; ++tokens)
        EXPECT_TRUE(utf8::is_char_boundary(text, find_sentence_cut(text, tokens))) << tokens;
}

TEST(DisplayPath, RemovesVerbatimPrefixAndKeepsTheRest)
{
    EXPECT_EQ(display_path("\\\\?\\C:\\Docs\\a.md"), "C:\\Docs\\a.md");
    EXPECT_EQ(display_path("/home/me/a\\b.md"), "/home/me/a\\b.md");
    EXPECT_EQ(display_path(std::string("/tmp/bad\xFF.md")), "/tmp/bad\xEF\xBF\xBD.md");
}

TEST(FormatWriteError, WordsTheFailure)
{
    EXPECT_TRUE(format_write_error(ok()));
    auto failed = format_write_error(fail("Permission denied (os error 13)"));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message(), "Failed to write: Permission denied (os error 13)");
}

TEST(WhiteSpace, TheUnicodeSet)
{
    for (char32_t c : {U'\t', U'\n', U'\v', U'\f', U'\r', U' ', U'\u0085', U'\u00A0', U'\u1680', U'\u2000',
                       U'\u200A', U'\u2028', U'\u2029', U'\u202F', U'\u205F', U'\u3000'})
        EXPECT_TRUE(is_white_space(c)) << static_cast<unsigned>(c);
    for (char32_t c : {U'\u200B', U'\uFEFF', U'a', U'\u180E', U'\0'})
        EXPECT_FALSE(is_white_space(c)) << static_cast<unsigned>(c);
    EXPECT_EQ(trim_white_space("\xE3\x80\x80 \t text \xC2\xA0\n"), "text");
    EXPECT_EQ(trim_start_white_space("\xEF\xBB\xBF---"), "\xEF\xBB\xBF---");
    EXPECT_EQ(trim_end_white_space("---\r\n"), "---");
    EXPECT_EQ(trim_end_white_space("x\xFF"), "x\xFF");
}

TEST(Utf8, LossyConversionAndBoundaries)
{
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"\xE2\x82", "\xEF\xBF\xBD"},                     // a cut-off character is one replacement
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},         // an overlong form: each byte
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // a surrogate: each byte
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8::to_valid_lossy(c.bytes), c.text);
        EXPECT_EQ(utf8::is_valid(c.bytes), c.bytes == c.text);
    }
    const std::string text = "a\xC3\xA9z";
    EXPECT_TRUE(utf8::is_char_boundary(text, 1));
    EXPECT_FALSE(utf8::is_char_boundary(text, 2));
    EXPECT_TRUE(utf8::is_char_boundary(text, 4));
    EXPECT_FALSE(utf8::is_char_boundary(text, 5));
    EXPECT_EQ(utf8::floor_char_boundary(text, 2), 1u);
    EXPECT_EQ(utf8::ceil_char_boundary(text, 2), 3u);
}

TEST(Utf8, EncodingTakesOneToFourBytesAndReplacesWhatIsNoScalarValue)
{
    const struct {
        char32_t code_point;
        std::string bytes;
    } cases[] = {
        {U'\x7F', "\x7F"},
        {U'\x80', "\xC2\x80"},
        {U'\x7FF', "\xDF\xBF"},
        {U'\x800', "\xE0\xA0\x80"},
        {0xD800, "\xEF\xBF\xBD"},
        {0xDFFF, "\xEF\xBF\xBD"},
        {U'\xFFFF', "\xEF\xBF\xBF"},
        {U'\x10000', "\xF0\x90\x80\x80"},
        {U'\x10FFFF', "\xF4\x8F\xBF\xBF"},
        {0x110000, "\xEF\xBF\xBD"},
    };
    for (const auto& [code_point, bytes] : cases) {
        std::string appended = "a";
        utf8::append(appended, code_point);
        EXPECT_EQ(appended, "a" + bytes) << static_cast<unsigned>(code_point);
        char written[4];
        EXPECT_EQ(std::string(written, utf8::write(code_point, written)), bytes) << static_cast<unsigned>(code_point);
    }
}

} // namespace
} // namespace ostrel

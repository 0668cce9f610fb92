// HTML pages in the character set they declare, through the import command: a byte order mark,
// then a meta charset or an http-equiv content type in the first 1,024 bytes; without either the
// page is UTF-8 and, when its bytes are not UTF-8, Windows-1252 with a warning.

#include <gtest/gtest.h>

#include "convert/html/html_charset.hpp"
#include "convert_fixture.hpp"

namespace ostrel::convert {
namespace {

using nlohmann::json;
using testing::Answer;

struct CharsetCase {
    const char* name;
    std::string page;
    std::string markdown; // empty: refused as not UTF-8
};

std::string utf16le(std::string_view ascii)
{
    std::string out;
    for (const char letter : ascii) {
        out += letter;
        out += '\0';
    }
    return out;
}

std::string utf16be(std::string_view ascii)
{
    std::string out;
    for (const char letter : ascii) {
        out += '\0';
        out += letter;
    }
    return out;
}

class HtmlCharsetTest : public testing::ConvertTest {
protected:
    Answer import_page(const std::string& page)
    {
        const auto path = home.write("elsewhere/page-" + std::to_string(m_files++) + ".html", page);
        return call("convert_for_import", {{"path", path.string()}});
    }

private:
    int m_files = 0;
};

TEST_F(HtmlCharsetTest, APageIsReadInTheCharacterSetItDeclares)
{
    const std::string padding(1024, ' ');
    const CharsetCase cases[] = {
        {"meta charset", "<html><head><meta charset=\"iso-8859-1\"></head><body><p>caf\xE9 \xFC</p></body></html>",
         "caf\xC3\xA9 \xC3\xBC"},
        {"Latin-1 is read as windows-1252, as browsers do", "<meta charset=ISO-8859-1><p>\x80 5</p>", "\xE2\x82\xAC 5"},
        {"http-equiv content type",
         "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"><title>\xCF\xF0\xE8</title>"
         "</head><p>\xEF\xF0\xE8\xE2\xE5\xF2</p>",
         "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
        {"content before http-equiv, single quotes",
         "<meta content='text/html;charset=koi8-r' http-equiv='content-type'><p>\xD0\xD2\xC9</p>",
         "\xD0\xBF\xD1\x80\xD0\xB8"},
        {"a comment's meta does not count", "<!-- <meta charset=\"koi8-r\"> --><p>plain</p>", "plain"},
        {"UTF-16 little-endian with its mark", "\xFF\xFE" + utf16le("<p>A b</p>"), "A b"},
        {"UTF-16 big-endian with its mark", "\xFE\xFF" + utf16be("<p>A b</p>"), "A b"},
        {"the UTF-8 mark wins over a meta", "\xEF\xBB\xBF<meta charset=\"iso-8859-1\"><p>caf\xC3\xA9</p>", "caf\xC3\xA9"},
        {"a meta naming UTF-16 reads UTF-8", "<meta charset=\"utf-16\"><p>caf\xC3\xA9</p>", "caf\xC3\xA9"},
        {"an unknown label reads UTF-8", "<meta charset=\"no-such-set\"><p>caf\xC3\xA9</p>", "caf\xC3\xA9"},
        {"an unknown label and bytes not UTF-8", "<meta charset=\"no-such-set\"><p>caf\xE9</p>", ""},
        {"a page declaring UTF-8 whose bytes are not UTF-8", "<meta charset=\"utf-8\"><p>caf\xE9</p>", ""},
    };
    for (const CharsetCase& item : cases) {
        const Answer answer = import_page(item.page);
        if (item.markdown.empty()) {
            EXPECT_FALSE(answer.ok) << item.name;
            EXPECT_EQ(answer.refusal(), "Conversion failed: stream did not contain valid UTF-8") << item.name;
            continue;
        }
        ASSERT_TRUE(answer.ok) << item.name << ": " << answer.value;
        EXPECT_EQ(answer.value["content"], item.markdown) << item.name;
    }
    // The title is read from the converted text.
    const Answer titled = import_page(
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"><title>\xCF\xF0\xE8</title>");
    ASSERT_TRUE(titled.ok) << titled.value;
    EXPECT_EQ(titled.value["title"], "\xD0\x9F\xD1\x80\xD0\xB8");
}

// A page that declares no character set and whose bytes are not UTF-8 is read as Windows-1252, as
// browsers read it, and says so; a page without a declaration whose bytes are UTF-8 stays UTF-8.
TEST_F(HtmlCharsetTest, APageThatDeclaresNothingAndIsNotUtf8IsReadAsWindows1252)
{
    struct UndeclaredCase {
        const char* name;
        std::string page;
        std::string markdown;
        std::string title;
        bool warned;
    };
    const std::string padding(1024, ' ');
    const UndeclaredCase cases[] = {
        {"Latin letters", "<p>caf\xE9 \xFC" "ber</p>", "caf\xC3\xA9 \xC3\xBC" "ber", "page-0", true},
        {"the euro sign and the quotes only Windows-1252 has", "<p>\x80 5, \x93quoted\x94</p>",
         "\xE2\x82\xAC 5, \xE2\x80\x9Cquoted\xE2\x80\x9D", "page-1", true},
        {"the title too", "<title>R\xE9sum\xE9</title><p>x</p>", "x", "R\xC3\xA9sum\xC3\xA9", true},
        {"a meta past the first 1,024 bytes declares nothing",
         "<!--" + padding + "--><meta charset=\"koi8-r\"><p>caf\xE9</p>", "caf\xC3\xA9", "page-3", true},
        {"UTF-8 without a declaration", "<p>caf\xC3\xA9</p>", "caf\xC3\xA9", "page-4", false},
    };
    for (const UndeclaredCase& item : cases) {
        const Answer answer = import_page(item.page);
        ASSERT_TRUE(answer.ok) << item.name << ": " << answer.value;
        EXPECT_EQ(answer.value["content"], item.markdown) << item.name;
        EXPECT_EQ(answer.value["title"], item.title) << item.name;
        EXPECT_EQ(answer.value["warnings"], item.warned ? json({std::string(kUndeclaredWindows1252Warning)}) : json::array())
            << item.name;
    }
}

} // namespace
} // namespace ostrel::convert

// Text that looks like Markdown, typed as plain text into a DOCX, ODT, RTF, PDF and HTML file the
// test writes, through the import command: each converter writes it so that the Markdown, rendered
// by cmark-gfm (tables and strikethrough on, as the page reads it), shows exactly the source's
// characters, and plain prose comes out as it stands.

#include <gtest/gtest.h>

#include "convert/docx/docx_package.hpp"
#include "convert_fixture.hpp"
#include "markdown/render_html.hpp"
#include "odt_fixture.hpp"
#include "pdf_fixture.hpp"
#include "util/html_text_escape.hpp"

namespace ostrel::convert {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The DOCX, ODT, RTF and PDF results must equal the markdown field byte for byte, while HTML is
// held to the rendered text, so a row needs no separate HTML expectation.
struct LiteralCase {
    const char* name;
    std::string text;     // one paragraph of the source, as typed
    std::string markdown; // what the DOCX, ODT, RTF and PDF converters write
    // Defaulted so that a row names it just to switch the PDF check off, as the "- not a bullet"
    // row does.
    bool pdf = true;      // false where the PDF converter reads the line as a list item of its own
};

// The expected escapes are the few that change the rendering, so text stays readable. "AT&T" has
// no entity and stays, "&amp;" gets a backslash. In "__init__" escaping the closing pair is
// enough, and x_y_z needs none, since underscores inside a word make no emphasis, while the stars
// of a*b*c do. A backslash is doubled before punctuation or at the end, but not before the "p" of
// "\path".
const std::vector<LiteralCase> kCases = {
    {"tags, links and pictures",
     "<img src=x onerror=alert(1)> [click](javascript:alert(2)) <b>bold</b> ![p](/etc/passwd) # hash *star*",
     "\\<img src=x onerror=alert(1)> [click\\](javascript:alert(2)) \\<b>bold\\</b> ![p\\](/etc/passwd) # hash "
     "\\*star\\*"},
    {"an XML declaration", "<?xml version=\"1.0\"?>", "\\<?xml version=\"1.0\"?>"},
    {"an element", "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">",
     "\\<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">"},
    {"a comment", "<!-- comment -->", "\\<!-- comment -->"},
    {"an address in angle brackets", "<user@example.org> or <https://example.org>",
     "\\<user@example.org> or \\<https://example.org>"},
    {"a numeric address in angle brackets", "write to <12@example.org>", "write to \\<12@example.org>"},
    {"entities", "Tom &amp; Jerry &#65; &#x42; AT&T", "Tom \\&amp; Jerry \\&#65; \\&#x42; AT&T"},
    {"a heading", "# not a heading", "\\# not a heading"},
    {"a numbered list", "1. not a list", "1\\. not a list"},
    {"a numbered list with a parenthesis", "2) nor this", "2\\) nor this"},
    {"a bullet", "- not a bullet", "\\- not a bullet", false},
    {"a plus bullet", "+ not a bullet", "\\+ not a bullet"},
    {"a quote", "> not a quote", "\\> not a quote"},
    {"a table row", "| not | a table |", "\\| not | a table |"},
    {"a calculation line", "$ not a calculation", "\\$ not a calculation"},
    {"a thematic break", "***", "\\*\\*\\*"},
    {"a setext underline", "===", "\\==="},
    {"code, strong and strike", "`code` and __init__ and ~struck~ and ~~gone~~",
     "\\`code\\` and __init\\_\\_ and ~struck\\~ and ~~gone\\~\\~"},
    {"emphasis inside words", "a*b*c and x_y_z", "a\\*b\\*c and x_y_z"},
    {"backslashes", "C:\\path\\*file and end\\", "C:\\path\\\\\\*file and end\\\\"},
    {"a note reference", "[^1] is not a note", "\\[^1] is not a note"},
    {"a link reference definition", "[id]: https://example.org", "[id\\]: https://example.org"},
    {"plain prose stays as it is",
     "snake_case, 2 * 3 = 6, see [1], 12 apples; a < b > c, ~10 km, 50% & more, 2024. Done! #tag",
     "snake_case, 2 * 3 = 6, see [1], 12 apples; a < b > c, ~10 km, 50% & more, 2024. Done! #tag"},
};

// Without this a case such as "<b>bold</b>" would reach the converter as elements of the source
// file instead of typed characters.
std::string xml_escaped(std::string_view text) { return html_escaped(text); }

// Backslash and braces are RTF's own syntax, so "C:\path" must be written "C:\\path" to be read as
// text. Other characters pass through unchanged, which is enough because the cases are plain
// ASCII.
std::string rtf_escaped(std::string_view text)
{
    std::string out;
    for (const char letter : text) {
        if (letter == '\\' || letter == '{' || letter == '}')
            out += '\\';
        out += letter;
    }
    return out;
}

// The format helpers share one pattern: escape the text for the format, write a one-paragraph file
// under a fresh name, and import it. One counter serves the formats together, so no two files of a
// test share a name.
class LiteralTextTest : public testing::ConvertTest {
protected:
    std::string import_file(const fs::path& path)
    {
        // Goes through the import command instead of calling a converter, so the choice of
        // converter by file type is exercised too.
        const json preview = ok("convert_for_import", {{"path", path.string()}});
        return preview["content"].get<std::string>();
    }
    // Relative to the temporary home, as home.write expects; next_path adds the home directory for
    // the writers that take a full path.
    std::string next_name(const std::string& extension)
    {
        return "elsewhere/doc-" + std::to_string(m_files++) + "." + extension;
    }
    fs::path next_path(const std::string& extension) { return home.path() / next_name(extension); }

    std::string docx(const std::string& text)
    {
        using namespace testing::docx;
        const fs::path path = next_path("docx");
        testing::write_zip_fixture(path, {{"word/document.xml", document(paragraph(run(xml_escaped(text))))}});
        return import_file(path);
    }
    std::string odt(const std::string& text)
    {
        const fs::path path = next_path("odt");
        testing::write_odt_fixture(path, testing::odt_content_xml("<text:p>" + xml_escaped(text) + "</text:p>"));
        return import_file(path);
    }
    // Escapes the text first; rtf_body takes raw RTF, for tests that need control words and groups
    // of their own.
    std::string rtf(const std::string& text) { return rtf_body(rtf_escaped(text)); }
    std::string rtf_body(const std::string& body)
    {
        // The space after \ansi ends that control word and is not part of the text, so the body's
        // first character stays at the start of the paragraph, where "#" or "1." would matter.
        return import_file(home.write(next_name("rtf"), "{\\rtf1\\ansi " + body + "\\par}"));
    }
    std::string pdf(const std::string& text)
    {
        const fs::path path = next_path("pdf");
        testing::PdfPageSpec page;
        page.texts = testing::pdf_lines({text}, 36, 100, 7); // a whole case on one line of the page
        testing::write_cairo_pdf(path, {page});
        return import_file(path);
    }
    std::string html(const std::string& text)
    {
        return import_file(home.write(next_name("html"), "<html><body><p>" + xml_escaped(text) + "</p></body></html>"));
    }

private:
    int m_files = 0;
};

// What the page shows of the Markdown: cmark-gfm's HTML of it.
std::string rendered(const std::string& markdown)
{
    return markdown::render_html(markdown, {.tables = true, .strikethrough = true});
}

// Exactly one paragraph with the text inside. Had a character acted as markup, there would be a
// heading, list, link or emphasis tag, or a lost character, and the strings would differ.
std::string rendered_as_typed(const std::string& text) { return "<p>" + html_escaped(text) + "</p>\n"; }

TEST_F(LiteralTextTest, EveryConverterWritesTheSourcesTextSoThatItRendersAsTyped)
{
    for (const LiteralCase& item : kCases) {
        SCOPED_TRACE(item.name);
        // Checks the table itself before the converters: if this fails, the expected Markdown is
        // wrong, and a matching converter would be wrong with it.
        EXPECT_EQ(rendered(item.markdown), rendered_as_typed(item.text)) << "the table's own Markdown";
        EXPECT_EQ(docx(item.text), item.markdown) << "DOCX";
        EXPECT_EQ(odt(item.text), item.markdown) << "ODT";
        EXPECT_EQ(rtf(item.text), item.markdown) << "RTF";
        if (item.pdf) {
            EXPECT_EQ(pdf(item.text), item.markdown) << "PDF";
        }
        // The HTML converter escapes every mark wherever it stands; what it shows is the same.
        EXPECT_EQ(rendered(html(item.text)), rendered_as_typed(item.text)) << "HTML";
    }
}

// Escaping must touch the typed characters and spare the marks the converter adds for bold,
// italics and headings.
TEST_F(LiteralTextTest, TheSourcesOwnFormattingStaysMarkdown)
{
    using namespace testing::docx;
    const fs::path path = next_path("docx");
    // The heading paragraph refers to a style by id, and styles.xml gives that id the name
    // "heading 1", so both parts are needed in the package.
    testing::write_zip_fixture(
        path, {{"word/document.xml",
                document(paragraph(run("*not* ") + run("bold_", "<w:b/>") + run(" [x](y)")) +
                         paragraph(run("# kept"), styled("Heading1")))},
               {"word/styles.xml", styles("<w:style w:type=\"paragraph\" w:styleId=\"Heading1\">"
                                          "<w:name w:val=\"heading 1\"/></w:style>")}});
    // The typed underscore is escaped inside the converter's own bold marks. In the heading the
    // first "#" is the converter's and the second is typed; it needs no backslash because a
    // heading's text cannot open another heading.
    EXPECT_EQ(import_file(path), "\\*not\\* **bold\\_** [x\\](y)\n\n# # kept");
    // The typed "1." follows the opening stars, so it is not at the start of the line and cannot
    // begin a list; that is why it has no backslash here, unlike in the table of cases.
    EXPECT_EQ(rtf_body("{\\b 1. bold} and {\\i <i>}"), "**1. bold** and *\\<i>*");
}

// The escaping has to look at the joined paragraph. Taken piece by piece, "[click" and "](x)" are
// harmless, and so are "&am" and "p;", yet together they form a link and an entity.
TEST_F(LiteralTextTest, MarkupSplitOverRunsAndSpansIsStillEscaped)
{
    using namespace testing::docx;
    const fs::path path = next_path("docx");
    // The XML parser decodes the runs to "[click", "](x) &am", "p; <" and "b>", which join to
    // "[click](x) &amp; <b>" before escaping.
    testing::write_zip_fixture(path, {{"word/document.xml", document(paragraph(run("[click") + run("](x) &amp;am") + run("p; &lt;") + run("b&gt;")))}});
    EXPECT_EQ(import_file(path), "[click\\](x) \\&amp; \\<b>");
    const fs::path odt_path = next_path("odt");
    testing::write_odt_fixture(odt_path, testing::odt_content_xml("<text:p>[click<text:span>](x)</text:span> &amp;am"
                                                                  "<text:span>p; &lt;</text:span>b&gt;</text:p>"));
    EXPECT_EQ(import_file(odt_path), "[click\\](x) \\&amp; \\<b>");
    // In RTF a group is enough to split the text: \i0 switches italics off, where they already
    // were, so the groups change nothing visible.
    EXPECT_EQ(rtf_body("[click{\\i0 ](x)} &am{p; <}b>"), "[click\\](x) \\&amp; \\<b>");
}

} // namespace
} // namespace ostrel::convert

// The RTF converter and preview through the import and preview commands, on RTF files the tests
// write: characters under different code pages and given by number, bold and italic across groups
// and paragraphs, white space from tabs, breaks and table cells, the words for punctuation, skipped
// groups, footnotes, tracked changes and text boxes, pictures counted, the blank-line limit, and the
// preview page byte for byte.

#include <gtest/gtest.h>

#include "convert_fixture.hpp"

namespace ostrel::convert {
namespace {

using nlohmann::json;

struct RtfCase {
    const char* name;
    std::string rtf;
    std::string markdown;
};

class RtfConverterTest : public testing::ConvertTest {
protected:
    // The import preview of `rtf` written to a file of its own.
    json import_rtf(const std::string& rtf)
    {
        const auto path = home.write("workspace/doc-" + std::to_string(m_files++) + ".rtf", rtf);
        return ok("convert_for_import", {{"path", path.string()}});
    }
    std::string rtf_markdown(const std::string& rtf) { return import_rtf(rtf)["content"]; }
    std::string rtf_preview(const std::string& rtf)
    {
        const auto path = home.write("workspace/view-" + std::to_string(m_files++) + ".rtf", rtf);
        return ok("convert_to_html_preview", {{"path", path.string()}});
    }
    void expect_markdown(const std::vector<RtfCase>& cases)
    {
        for (const auto& item : cases)
            EXPECT_EQ(rtf_markdown(item.rtf), item.markdown) << item.name << ": " << item.rtf;
    }

private:
    int m_files = 0;
};

const std::string kRtfPreviewHead =
    "<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\">\n<style>\n"
    "  body { font-family: -apple-system, system-ui, sans-serif; padding: 2em; line-height: 1.6;\n"
    "         color: #d4d4d4; background: #1e1e1e; max-width: 800px; margin: 0 auto; }\n"
    "  p { margin: 0.5em 0; }\n</style>\n</head>\n<body>";

TEST_F(RtfConverterTest, EscapesAndBytesAreReadThroughTheCodePage)
{
    const std::string padding(520, ' ');
    expect_markdown({
        {"1251", "{\\rtf1\\ansi\\ansicpg1251 \\'e9}", "\xD0\xB9"},
        {"1250", "{\\rtf1\\ansi\\ansicpg1250 \\'e9}", "\xC3\xA9"},
        {"no code page reads Latin-1", "{\\rtf1\\ansi \\'e9}", "\xC3\xA9"},
        {"an unknown code page reads Latin-1", "{\\rtf1\\ansi\\ansicpg437 \\'e9}", "\xC3\xA9"},
        {"the code page word after 512 bytes is not seen", "{\\rtf1" + padding + "\\ansicpg1251 \\'e9}", "\xC3\xA9"},
        {"1252 euro sign", "{\\rtf1\\ansicpg1252 \\'80}", "\xE2\x82\xAC"},
        {"1252 undefined 0x81 is the C1 control", "{\\rtf1\\ansicpg1252 a\\'81}", "a\xC2\x81"},
        {"1253 undefined 0xAA is U+FFFD", "{\\rtf1\\ansicpg1253 \\'aa}", "\xEF\xBF\xBD"},
        {"1255 Hebrew letter", "{\\rtf1\\ansicpg1255 \\'e0}", "\xD7\x90"},
        {"raw byte through the code page", "{\\rtf1\\ansi\\ansicpg1251 \xE9}", "\xD0\xB9"},
        {"raw byte without a code page", "{\\rtf1 caf\xE9}", "caf\xC3\xA9"},
        {"raw UTF-8 stays UTF-8", "{\\rtf1\\ansicpg1251 caf\xC3\xA9}", "caf\xC3\xA9"},
        {"escaped braces and backslash", "{\\rtf1 a\\{b\\}c\\\\d}", "a{b}c\\d"},
        {"a malformed hex escape gives nothing", "{\\rtf1 a\\'zb}", "azb"},
    });
}

TEST_F(RtfConverterTest, UnicodeEscapesAreCodePointsWithTheirFallbacksSkipped)
{
    expect_markdown({
        {"euro sign", "{\\rtf1 \\u8364?}", "\xE2\x82\xAC"},
        {"a number below 256 ignores the code page", "{\\rtf1\\ansicpg1251 \\u233\\'e9}", "\xC3\xA9"},
        {"negative stands for N + 65536", "{\\rtf1 \\u-10916?}", "\xED\x95\x9C"},
        {"negative private-use symbol", "{\\rtf1 \\u-4064?}", "\xEF\x80\xA0"},
        {"surrogate pair", "{\\rtf1 \\u-10179?\\u-8704?}", "\xF0\x9F\x98\x80"},
        {"the fallback may be an escape", "{\\rtf1\\ansicpg1252 \\u8220\\'93x\\u8221\\'94}", "\xE2\x80\x9Cx\xE2\x80\x9D"},
        {"two fallback characters", "{\\rtf1\\uc2 \\u8364??x}", "\xE2\x82\xAC" "x"},
        {"no fallback", "{\\rtf1\\uc0 \\u8364 x}", "\xE2\x82\xAC" "x"},
        {"the fallback count ends with its group", "{\\rtf1 {\\uc2 \\u8364??}\\u8364?x}", "\xE2\x82\xAC\xE2\x82\xAC" "x"},
        {"a group ends a fallback", "{\\rtf1 {\\uc3 \\u8364}x}", "\xE2\x82\xAC" "x"},
        {"a lone surrogate gives nothing", "{\\rtf1 a\\u-10179?b}", "ab"},
    });
}

TEST_F(RtfConverterTest, BoldAndItalicBelongToTheirGroupAndParagraph)
{
    expect_markdown({
        {"closed by \\b0", "{\\rtf1 \\b x\\b0 }", "**x**"},
        {"closed with its group", "{\\rtf1 {\\b Title} body}", "**Title** body"},
        {"blanks stay outside the marks", "{\\rtf1 \\b Title \\b0 body}", "**Title** body"},
        {"reopened after a paragraph break", "{\\rtf1 \\b a\\par b\\b0  c}", "**a**\n\n**b** c"},
        {"plain ends both", "{\\rtf1 \\b\\i a \\plain b}", "***a*** b"},
        {"nested italic", "{\\rtf1 \\b a {\\i b} c}", "**a *b* c**"},
        {"italic closed inside bold that closes first", "{\\rtf1 \\i a {\\b b} c}", "*a **b** c*"},
        {"i2 closes italic", "{\\rtf1 \\i x\\i2 y}", "*x*y"},
        {"never closed", "{\\rtf1 \\b x}", "**x**"},
        {"a mark around no text is not written", "{\\rtf1 a{\\b }b}", "ab"},
        {"formatting in a skipped group is not taken", "{\\rtf1 {\\*\\x \\b} a}", "a"},
    });
}

TEST_F(RtfConverterTest, TabsBreaksCellsAndCharacterWords)
{
    expect_markdown({
        {"tab", "{\\rtf1 a\\tab b}", "a\tb"},
        {"line", "{\\rtf1 a \\line b}", "a\nb"},
        {"two lines", "{\\rtf1 a\\line\\line b}", "a\n\nb"},
        {"table cells and rows",
         "{\\rtf1 \\trowd\\cellx100\\cellx200 \\pard\\intbl a\\cell b\\cell\\row \\trowd c\\cell d\\cell\\row}",
         "a b\nc d"},
        {"punctuation words", "{\\rtf1 don\\rquote t\\emdash \\ldblquote a\\rdblquote\\endash\\lquote b\\bullet}",
         "don\u2019t\u2014\u201Ca\u201D\u2013\u2018b\u2022"},
        {"no-break space and hyphen", "{\\rtf1 a\\~b\\_c\\-d}", "a\xC2\xA0" "b\xE2\x80\x91" "cd"},
        {"a backslash before a line end is a paragraph", "{\\rtf1 a\\\nb}", "a\n\nb"},
        {"line ends in the file are nothing", "{\\rtf1 a\r\nb}", "ab"},
        {"a paragraph starting with a tab is no code block", "{\\rtf1 a\\par\\tab     b}", "a\n\nb"},
    });
}

TEST_F(RtfConverterTest, TablesAndIgnorableDestinationsSkipTheirOwnGroupOnly)
{
    expect_markdown({
        {"tables", "{\\rtf1{\\fonttbl{\\f0 Times;}}{\\colortbl;\\red0\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}}"
                   "{\\*\\filetbl{\\file x}}Body}",
         "Body"},
        {"the document information is text", "{\\rtf1{\\info{\\title T}{\\author A}} x}", "TA x"},
        {"an ignorable destination ends with its group", "{\\rtf1 {\\*\\generator Writer;}{b}}", "b"},
        {"a skip inside a skip keeps the outer skip", "{\\rtf1 {\\*\\x {\\fonttbl f} still skipped} after}", "after"},
        {"stray closing braces", "{\\rtf1 a}}b", "ab"},
    });
}

// Word writes a footnote as a plain destination, other writers mark it ignorable; both keep their
// text as a note. A note inside a skipped group cannot be placed and is counted.
TEST_F(RtfConverterTest, FootnotesBecomeNotes)
{
    struct Case {
        const char* name;
        std::string rtf;
        std::string markdown;
        json warnings;
    };
    const Case cases[] = {
        {"a footnote as a word processor writes it",
         "{\\rtf1 The gauge{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} It stands upright.} is read daily.\\par}",
         "The gauge[^1] is read daily.\n\n[^1]: It stands upright.", json::array()},
        {"a footnote marked ignorable",
         "{\\rtf1 Rain{\\super\\chftn}{\\*\\footnote\\chftn\\pard\\plain{\\super\\chftn} Measured in mm.}.\\par}",
         "Rain[^1].\n\n[^1]: Measured in mm.", json::array()},
        {"notes numbered in order, paragraphs on one line, marks kept",
         "{\\rtf1 a{\\footnote one\\par two} b{\\footnote {\\b Bold} note}{\\footnote three}\\par}",
         "a[^1] b[^2][^3]\n\n[^1]: one two\n[^2]: **Bold** note\n\\[^3\\]: three", json::array()},
        {"the body's marks go on after a note", "{\\rtf1 \\b x{\\footnote \\b0 plain text} y}",
         "**x[^1] y**\n\n[^1]: plain text", json::array()},
        {"a footnote inside a skipped group", "{\\rtf1 x{\\*\\shppict{\\footnote hidden}} y}", "x y",
         json({"1 footnote could not be placed and was left out"})},
    };
    for (const Case& item : cases) {
        const json preview = import_rtf(item.rtf);
        EXPECT_EQ(preview["content"], item.markdown) << item.name;
        EXPECT_EQ(preview["warnings"], item.warnings) << item.name;
    }
    EXPECT_EQ(rtf_preview("{\\rtf1 a{\\footnote n & m}}"),
              kRtfPreviewHead + "<p>a[1]</p><p>[1] n &amp; m</p></body>\n</html>");
}

TEST_F(RtfConverterTest, PicturesAreCountedAndTheirDataDropped)
{
    struct PictureCase {
        const char* name;
        std::string rtf;
        std::string markdown;
        json warnings;
    };
    const PictureCase cases[] = {
        {"one picture", "{\\rtf1 {\\pict 0102}}", "", {"1 image in the RTF file was left out; Ostrel does not convert images from RTF"}},
        {"two pictures", "{\\rtf1 a{\\pict\\pngblip 0102}b{\\pict 03}}", "ab",
         {"2 images in the RTF file were left out; Ostrel does not convert images from RTF"}},
        {"one picture given twice counts once",
         "{\\rtf1 {\\*\\shppict{\\pict\\pngblip 01}}{\\nonshppict{\\pict\\wmetafile8 02}}x}", "x",
         {"1 image in the RTF file was left out; Ostrel does not convert images from RTF"}},
        {"binary data that holds braces is stepped over", "{\\rtf1 a{\\pict\\bin4 }}\\}}b}", "ab",
         {"1 image in the RTF file was left out; Ostrel does not convert images from RTF"}},
        {"no picture", "{\\rtf1 x}", "x", json::array()},
    };
    for (const auto& item : cases) {
        const json preview = import_rtf(item.rtf);
        EXPECT_EQ(preview["content"], item.markdown) << item.name;
        EXPECT_EQ(preview["warnings"], item.warnings) << item.name;
        EXPECT_TRUE(preview["import_id"].is_null()) << item.name;
    }
}

// Tracked changes as office programs write them: a deletion is a group marked "\deleted" (its text,
// and a paragraph mark in it, are left out), an insertion one marked "\revised" (kept); a text box
// stands in a shape's instructions ("\shptxt" in "\*\shpinst") and is written after its paragraph,
// and the shape's fallback form ("\shprslt") is not written again.
TEST_F(RtfConverterTest, AReviewedFileImportsAsItsAcceptedText)
{
    struct ReviewCase {
        const char* name;
        std::string rtf;
        std::string markdown;
        bool tracked;
    };
    const std::string shape_start = "{\\shp{\\*\\shpinst\\shpleft0\\shpright2000{\\sp{\\sn shapeType}{\\sv 202}}";
    const ReviewCase cases[] = {
        {"a deletion is left out, an insertion kept",
         "{\\rtf1 The crews carry }{\\deleted\\revauthdel1 vermilion }{\\revised\\revauth1 bright }{turquoise flags.\\par}",
         "The crews carry bright turquoise flags.", true},
        {"a deleted paragraph mark joins its paragraphs", "{\\rtf1 First{\\deleted  part\\par} goes on.}",
         "First goes on.", true},
        {"deleted characters given by number, tabs and breaks go too",
         "{\\rtf1 a{\\deleted \\u233?\\'e9\\tab\\line\\emdash}b}", "ab", true},
        {"a deletion ends with its group, or where it is switched off",
         "{\\rtf1 {\\deleted x}y\\deleted z\\deleted0 w\\deleted v\\plain u}", "ywu", true},
        {"bold around a deletion", "{\\rtf1 {\\b kept {\\deleted gone }too}}", "**kept too**", true},
        {"no revision marks, no warning", "{\\rtf1 plain}", "plain", false},
        {"a text box after the paragraph it stands in",
         "{\\rtf1 {" + shape_start + "{\\shptxt\\pard Boxed note.\\par}}}The gauge stands.\\par Next.\\par}",
         "The gauge stands.\n\nBoxed note.\n\nNext.", false},
        {"two paragraphs of a box, and its marks",
         "{\\rtf1 Text" + shape_start + "{\\shptxt {\\i One}\\par Two\\par}}} more\\par}", "Text more\n\n*One*\n\nTwo", false},
        {"the shape's fallback form is not written",
         "{\\rtf1 A" + shape_start + "{\\shptxt Box\\par}}{\\shprslt Box again}}\\par}", "A\n\nBox", false},
        {"a box in the last paragraph, which has no mark", "{\\rtf1 End" + shape_start + "{\\shptxt Box}}}}", "End\n\nBox",
         false},
        {"the shape's other properties stay out", "{\\rtf1 A" + shape_start + "}}\\par}", "A", false},
        {"the boxes of a group of shapes",
         "{\\rtf1 A{\\shpgrp{\\*\\shpinst\\shpleft0{\\shp{\\*\\shpinst{\\shptxt One\\par}}}{\\shp{\\*\\shpinst{\\shptxt Two\\par}}}}}"
         "\\par B\\par}",
         "A\n\nOne\n\nTwo\n\nB", false},
        {"a skipped group inside the box, and properties after it",
         "{\\rtf1 A" + shape_start + "{\\shptxt B{\\*\\bkmkstart m}C\\par}{\\sp{\\sn fFilled}{\\sv 0}}}}\\par}", "A\n\nBC",
         false},
    };
    for (const ReviewCase& item : cases) {
        const json preview = import_rtf(item.rtf);
        EXPECT_EQ(preview["content"], item.markdown) << item.name;
        EXPECT_EQ(preview["warnings"],
                  item.tracked ? json({"The document contains tracked changes; it was converted as if all changes were accepted"})
                               : json::array())
            << item.name;
    }
}

TEST_F(RtfConverterTest, AtMostTwoBlankLinesFollowEachOther)
{
    expect_markdown({
        {"three paragraph breaks", "{\\rtf1 a\\par\\par\\par b}", "a\n\n\nb"},
        {"many", "{\\rtf1 a\\par\\par\\par\\par\\par\\par b}", "a\n\n\nb"},
        {"one paragraph break is one blank line", "{\\rtf1 a\\par b}", "a\n\nb"},
        {"white space never makes a blank line longer", "{\\rtf1 a\\par \\tab  \\line\\par b}", "a\n\n\nb"},
        {"trimmed at both ends", "{\\rtf1 \\par\\par a\\par\\par}", "a"},
    });
}

TEST_F(RtfConverterTest, ImportAnswer)
{
    const json preview = import_rtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Hello}");
    EXPECT_EQ(preview["title"], "doc-0") << "the file stem; RTF titles are not read";
    EXPECT_EQ(preview["content"], "Hello");
    EXPECT_EQ(preview["source_format"], "rtf");
    EXPECT_EQ(preview["warnings"], json::array());

    const auto plain = home.write("workspace/plain.rtf", "just text");
    EXPECT_EQ(refused("convert_for_import", {{"path", plain.string()}}),
              "Conversion failed: The file is not an RTF document: it does not begin with {\\rtf");
    EXPECT_EQ(refused("convert_to_html_preview", {{"path", plain.string()}}),
              "HTML conversion failed: The file is not an RTF document: it does not begin with {\\rtf");
}

TEST_F(RtfConverterTest, PreviewPageByteForByte)
{
    // A paragraph break does not end bold in RTF: the mark closes with the paragraph and opens again.
    EXPECT_EQ(rtf_preview("{\\rtf1 \\b x\\par y}"),
              kRtfPreviewHead + "<p><strong>x</strong></p><p><strong>y</strong></p></body>\n</html>");
    EXPECT_EQ(rtf_preview("{\\rtf1 {\\b x}\\par y}"), kRtfPreviewHead + "<p><strong>x</strong></p><p>y</p></body>\n</html>");
    EXPECT_EQ(kRtfPreviewHead.size(), 282u);
}

TEST_F(RtfConverterTest, PreviewBodies)
{
    const std::pair<std::string, std::string> cases[] = {
        {"{\\rtf1 }", "<p></p>"},
        {"{\\rtf1 one text}", "<p>one text</p>"},
        {"{\\rtf1 a & <b> \"q\" 'x'}", "<p>a &amp; &lt;b&gt; &quot;q&quot; 'x'</p>"},
        {"{\\rtf1 \\b\\i x}", "<p><strong><em>x</em></strong></p>"},
        {"{\\rtf1 {\\i a}\\b  b\\par c}", "<p><em>a</em> <strong>b</strong></p><p><strong>c</strong></p>"},
        {"{\\rtf1 a{\\pict 0102}b}", "<p>ab</p>"},
        {"{\\rtf1 a\\tab b\\line c}", "<p>a\u00A0\u00A0\u00A0\u00A0b<br>c</p>"},
        {"{\\rtf1\\ansicpg1251 \\'e9\\u-10916?}", "<p>\xD0\xB9\xED\x95\x9C</p>"},
    };
    for (const auto& [rtf, body] : cases)
        EXPECT_EQ(rtf_preview(rtf), kRtfPreviewHead + body + "</body>\n</html>") << rtf;
}

} // namespace
} // namespace ostrel::convert

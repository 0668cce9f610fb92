// The renderer on its own: Markdown in, PDF bytes out, read back with poppler.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <string>

#include "export/pdf_reading.hpp"
#include "export/pdf_renderer/pdf_style.hpp"
#include "export/pdf_renderer/render_pdf.hpp"
#include "markdown/markdown.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

using testing::FontFixture;
using testing::ReadPdf;

// `ok` follows `render_pdf` alone. Whether poppler could open the bytes is recorded apart from it,
// in `pdf.valid`. On failure only `error` is filled, and the other fields keep their empty
// defaults.
struct Rendered {
    bool ok = false;
    std::string error;
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> warnings;
    ReadPdf pdf;
};

// Poppler's text extraction guesses the spaces between words from the gaps and does not always
// find them (between table cells, beside digits), so some checks read the text without them.
std::string without_spaces(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\t')
            out.push_back(c);
    return out;
}

// googletest builds a new fixture object for each test, so each test has its own temporary folder
// and its own font folders, and no test sees files another one wrote.
class PdfRendererTest : public ::testing::Test {
protected:
    // Goes the whole way from Markdown to text read back: parse, style, request, render, then
    // poppler. `pictures` holds the paths the request allows to be drawn. A test must assert `ok`
    // before it looks at the pages or fonts, because a refused render returns with those empty.
    Rendered render(const std::string& markdown_text, const FontFixture& fonts,
                    std::vector<std::string> pictures = {}, std::string title = "A title")
    {
        const auto document = markdown::parse(markdown_text, markdown::ParseOptions::all_extensions());
        pdf::PdfStyle style = pdf::read_pdf_style("").value();
        style.title = std::move(title);
        // The request holds the addresses of `document` and `style`, not the objects, so both have
        // to stay alive until `render_pdf` has returned. As locals declared before it, they do.
        pdf::RenderRequest request{markdown_text, &document, &style, fonts.regular, fonts.code, std::move(pictures)};
        auto result = pdf::render_pdf(request);
        Rendered rendered;
        if (!result) {
            rendered.error = result.error().message();
            return rendered;
        }
        rendered.ok = true;
        rendered.bytes = std::move(result->bytes);
        rendered.warnings = std::move(result->warnings);
        // The bytes were moved out of `result` two lines up, so poppler has to be given
        // `rendered.bytes`; `result->bytes` no longer holds them.
        rendered.pdf = testing::read_pdf(rendered.bytes);
        return rendered;
    }

    // Gives each face's name once, in byte order. The subset tag in front of a name has to go
    // first, or the same face could not be compared with the fixture's name for it. Expected lists
    // in the tests must be written in the same byte order, because the vectors are compared
    // element by element.
    std::vector<std::string> font_names(const ReadPdf& pdf)
    {
        std::vector<std::string> names;
        for (const auto& font : pdf.fonts)
            names.push_back(testing::without_subset_tag(font.name));
        std::sort(names.begin(), names.end());
        // `std::unique` only drops neighbours that are equal, so it relies on the sort above it.
        names.erase(std::unique(names.begin(), names.end()), names.end());
        return names;
    }

    // Has to be declared before the two font fixtures: members are initialised in the order of
    // their declaration, and both fixtures are built in folders below this one.
    testing::TempDir m_dir;
    FontFixture m_liberation = testing::liberation_sans_fixture(m_dir / "liberation");
    FontFixture m_dyslexic = testing::opendyslexic_fixture(m_dir / "dyslexic");
};

TEST_F(PdfRendererTest, TitleTextAndFaces)
{
    // The title carries `&`, `<` and `>` and two accented letters in UTF-8, so both a lost escape
    // and a wrong text encoding would show when it is read back. The `t` between the letters is no
    // hex digit, which is what ends the first escape sequence.
    const auto rendered = render("# Heading\n\nPlain **bold** and *italic* and `code` and ~~gone~~.\n", m_liberation,
                                 {}, "Offer & <draft> \xc3\xa9t\xc3\xa9");
    ASSERT_TRUE(rendered.ok) << rendered.error;
    ASSERT_TRUE(rendered.pdf.valid) << rendered.pdf.error;
    EXPECT_EQ(rendered.pdf.title, "Offer & <draft> \xc3\xa9t\xc3\xa9");
    // The sentence is searched for without its Markdown marks: asterisks, backticks and tildes
    // must have turned into looks, not into printed characters.
    EXPECT_NE(rendered.pdf.all_text().find("Plain bold and italic and code and gone."), std::string::npos)
        << rendered.pdf.all_text();
    // The code span is set in the code face.
    EXPECT_EQ(font_names(rendered.pdf), (std::vector<std::string>{m_liberation.code_name, m_liberation.regular_name,
                                                                  m_liberation.bold_name, m_liberation.italic_name}));
    // The code face is in this list too, so it has to be embedded and cut down to a subset like
    // the text faces.
    for (const auto& font : rendered.pdf.fonts) {
        EXPECT_TRUE(font.embedded) << font.name;
        EXPECT_TRUE(font.subset) << font.name;
    }
}

TEST_F(PdfRendererTest, FamilyWithoutItalicStaysUpright)
{
    // Emphasis in a family without an italic face is upright: no italic face of the system's is
    // taken for text the family covers.
    const auto rendered = render("Some *emphasis* and **strong** words.\n", m_dyslexic);
    ASSERT_TRUE(rendered.ok) << rendered.error;
    // The list is compared whole, so an italic face borrowed from elsewhere would fail as a third
    // name. Bold comes before regular here because the names are sorted.
    EXPECT_EQ(font_names(rendered.pdf), (std::vector<std::string>{m_dyslexic.bold_name, m_dyslexic.regular_name}));
}

TEST_F(PdfRendererTest, CharactersTheFamilyLacksComeFromASystemFont)
{
    // The six escaped bytes are the two characters U+6F22 and U+5B57. The test needs a system font
    // that covers them.
    const auto rendered = render("Some *emphasis* and \xe6\xbc\xa2\xe5\xad\x97.\n", m_dyslexic);
    ASSERT_TRUE(rendered.ok) << rendered.error;
    const auto names = font_names(rendered.pdf);
    EXPECT_NE(std::find(names.begin(), names.end(), m_dyslexic.regular_name), names.end());
    // The family's regular face and one system font for both characters make two names. Which font
    // the system offers differs between machines, so the names are only counted. A borrowed italic
    // for the emphasised word would raise the count.
    EXPECT_EQ(names.size(), 2u) << ::testing::PrintToString(names);
    for (const auto& font : rendered.pdf.fonts)
        EXPECT_TRUE(font.embedded) << font.name;
    EXPECT_NE(without_spaces(rendered.pdf.all_text()).find("emphasisand\xe6\xbc\xa2\xe5\xad\x97."), std::string::npos)
        << rendered.pdf.all_text();
}

TEST_F(PdfRendererTest, WithoutSystemFontsWhatTheFamilyLacksIsDrawnAsABoxAndNamed)
{
    // A font configuration that names no font folder: the family and the code face are all there is.
    const auto config = m_dir / "empty-fonts.conf";
    testing::write_bytes(config, std::vector<std::uint8_t>{'<', 'f', 'o', 'n', 't', 'c', 'o', 'n', 'f', 'i', 'g', '/', '>'});
    ::setenv("FONTCONFIG_FILE", config.c_str(), 1);
    // The fixture is written and the text rendered while `FONTCONFIG_FILE` points at the bare
    // configuration. The variable belongs to the whole process, so it is set for just this
    // statement.
    const auto rendered = render("Plain and \xe6\xbc\xa2.\n", testing::liberation_sans_fixture(m_dir / "alone"));
    ::unsetenv("FONTCONFIG_FILE");
    // The variable is unset before this first assertion, because a failing `ASSERT_TRUE` leaves
    // the test at once and would otherwise hand the setting on to the tests that run after it.
    ASSERT_TRUE(rendered.ok) << rendered.error;
    EXPECT_NE(rendered.pdf.all_text().find("Plain and"), std::string::npos) << rendered.pdf.all_text();
    // Comparing the whole list also proves that this is the only warning: the other letters of the
    // sentence were found in the family.
    EXPECT_EQ(rendered.warnings,
              std::vector<std::string>{"The character U+6F22 \"\xe6\xbc\xa2\" could not be drawn and shows as a box"});
}

TEST_F(PdfRendererTest, ARenderPastItsDeadlineStopsWithTheReason)
{
    const std::string text = "# Title\n\nA paragraph.\n\n| a | b |\n|---|---|\n| 1 | 2 |\n";
    const auto document = markdown::parse(text, markdown::ParseOptions::all_extensions());
    pdf::PdfStyle style = pdf::read_pdf_style("").value();
    // Built by hand and not through `render()`, because the helper gives no access to the deadline
    // or the time limit.
    pdf::RenderRequest request{text, &document, &style, m_liberation.regular, m_liberation.code, {}};
    // A deadline of "now" has already been reached by the time the renderer compares it with the
    // clock, so even this small document must be stopped.
    request.deadline = std::chrono::steady_clock::now();
    request.time_limit_seconds = 120;
    const auto result = pdf::render_pdf(request);
    ASSERT_FALSE(result);
    // The 120 in the message is `time_limit_seconds` as the request gave it, not a measured time:
    // this render is stopped almost at once and still names 120 seconds. The two fields are set
    // separately, so a caller has to keep them in agreement.
    EXPECT_EQ(result.error().message(), "the export took longer than the 120 seconds an export may take, and was stopped");
    // The same request with time to spare renders.
    request.deadline = std::chrono::steady_clock::time_point::max();
    // The same request object goes in a second time, so the stopped render must have left it
    // usable. With the latest time point the clock can express, the deadline cannot be reached.
    EXPECT_TRUE(pdf::render_pdf(request));
}

TEST_F(PdfRendererTest, TextStaysInOrderAcrossPages)
{
    std::string text;
    // Starting at 1000 gives every number four digits, so none is the beginning of another.
    // Counted from 0, a search for "number 1" would also match "number 10".
    for (int paragraph = 0; paragraph < 400; ++paragraph)
        text += "Paragraph number " + std::to_string(1000 + paragraph) + " says a few words more to fill its line.\n\n";
    const auto rendered = render(text, m_liberation);
    ASSERT_TRUE(rendered.ok) << rendered.error;
    ASSERT_GT(rendered.pdf.pages.size(), 5u);
    const std::string all = rendered.pdf.all_text();
    std::size_t at = 0;
    for (int paragraph = 0; paragraph < 400; ++paragraph) {
        // Each search starts where the last paragraph was found, so a paragraph that is missing or
        // has moved ahead of its predecessor gives `npos`. Searching from the start each time
        // would prove presence but not order.
        const auto found = all.find("Paragraph number " + std::to_string(1000 + paragraph), at);
        ASSERT_NE(found, std::string::npos) << paragraph;
        at = found;
    }
    // A blank page, or one that holds nothing of a paragraph's opening words, fails here; the
    // order check above would not notice it.
    for (const auto& page : rendered.pdf.pages)
        EXPECT_NE(page.find("Paragraph number"), std::string::npos);
}

TEST_F(PdfRendererTest, BlocksOfEveryKindRender)
{
    // Covers both ways to write a hard line break, two trailing spaces and a backslash, an ordered
    // list that begins at 3, both kinds of code block, nested quotes and raw HTML.
    const std::string text = "# One\n\n## Two\n\n### Three\n\n#### Four\n\n##### Five\n\n###### Six\n\n"
                             "- first\n  - nested\n    - deeper\n- [x] done\n- [ ] open\n\n"
                             "3. third\n4. fourth\n\n"
                             "> quoted\n> > twice\n\n"
                             "```\nlet code = 1;\n```\n\n    indented code\n\n"
                             "---\n\n"
                             "| h1 | h2 |\n|----|----|\n| c1 | c2 |\n\n"
                             "<div class=\"formulas\"><div class=\"formula\"><code>a = 2</code> <span>2</span></div></div>\n\n"
                             "line one  \nline two\\\nline three\n\n"
                             "[a link](https://example.com/x) and a footnote[^n]\n\n[^n]: The note.\n";
    const auto rendered = render(text, m_liberation);
    ASSERT_TRUE(rendered.ok) << rendered.error;
    const std::string all = rendered.pdf.all_text();
    // "3." and "4." show that a list keeps the number it starts from. "footnote[n]" and "[n] The
    // note." show the footnote's own label at both the reference and the note.
    for (const char* expected : {"One", "Six", "first", "nested", "deeper", "done", "open", "3.", "4.", "third",
                                 "quoted", "twice", "let code = 1;", "indented code", "h1", "c2",
                                 "line one\nline two\nline three", "a link", "footnote[n]", "[n] The note."})
        EXPECT_NE(all.find(expected), std::string::npos) << expected << " in\n" << all;
    // The `code` element holds "a = 2" and the `span` after it holds "2", so without spaces the
    // two read "a=22". The HTML tags vanish while their contents stay, in order.
    EXPECT_NE(without_spaces(all).find("a=22"), std::string::npos) << all;
    EXPECT_EQ(all.find("<div"), std::string::npos);
    // The link is an annotation of the page.
    const std::string raw(rendered.bytes.begin(), rendered.bytes.end());
    // The address appears nowhere in the visible text, so the raw bytes are searched. That works
    // as long as the annotation is written uncompressed.
    EXPECT_NE(raw.find("https://example.com/x"), std::string::npos);
}

TEST_F(PdfRendererTest, TableRowsStayWholeAndTheHeaderComesAgain)
{
    std::string text = "| Name | Amount |\n|---|---|\n";
    // The amount is seven times the row number, so each row's pair of texts is its own: row 3
    // reads "r3" and "a21".
    for (int row = 0; row < 150; ++row)
        text += "| r" + std::to_string(row) + " | a" + std::to_string(row * 7) + " |\n";
    const auto rendered = render(text, m_liberation);
    ASSERT_TRUE(rendered.ok) << rendered.error;
    ASSERT_GE(rendered.pdf.pages.size(), 2u);
    // `rfind` with position 0 can only match at the very start, so this asks whether the page
    // begins with "Name". It holds for the last page as well as for those before it.
    for (const auto& page : rendered.pdf.pages)
        EXPECT_EQ(page.rfind("Name", 0), 0u) << page.substr(0, 80);
    const std::string all = without_spaces(rendered.pdf.all_text());
    std::size_t at = 0;
    for (int row = 0; row < 150; ++row) {
        // Both cells are searched for as one text, such as "r3a21". A row split between pages
        // would have the repeated header, "NameAmount", between its halves and would not be found.
        const auto found = all.find("r" + std::to_string(row) + "a" + std::to_string(row * 7), at);
        ASSERT_NE(found, std::string::npos) << row;
        at = found;
    }
}

TEST_F(PdfRendererTest, CellsOfTheSameTextStandInTheirOwnRowsInTheirOwnLooks)
{
    // The body repeats the header's texts, in plain letters where the header's are bold, and one
    // of them in bold as the header has it: each cell shows its own text in its own place and face.
    const auto rendered = render("| Same | n |\n|---|---|\n| Same | n |\n| **Same** | n |\n| Same | n |\n| n | Same |\n",
                                 m_liberation);
    ASSERT_TRUE(rendered.ok) << rendered.error;
    // Read row by row, the header and the first three body rows each give "Samen", and the last
    // row, with its columns swapped, gives "nSame". A cell drawn in another's place would break
    // this one string.
    EXPECT_NE(without_spaces(rendered.pdf.all_text()).find("SamenSamenSamenSamennSame"), std::string::npos)
        << rendered.pdf.all_text();
    // Both faces have to be present and no third one, so plain cells cannot all have taken the
    // header's bold, nor the header the body's regular.
    EXPECT_EQ(font_names(rendered.pdf),
              (std::vector<std::string>{m_liberation.regular_name, m_liberation.bold_name}));
}

TEST_F(PdfRendererTest, ARowTallerThanAPageLosesNothing)
{
    // The breaks make a single cell of 120 lines, so this row cannot be moved whole to a new page
    // as shorter rows can.
    std::string cell;
    for (int line = 0; line < 120; ++line)
        cell += "cell line " + std::to_string(line) + "<br>";
    const auto rendered = render("| A | B |\n|---|---|\n| " + cell + " | short |\n| after | row |\n", m_liberation);
    ASSERT_TRUE(rendered.ok) << rendered.error;
    const std::string all = without_spaces(rendered.pdf.all_text());
    std::size_t at = 0;
    for (int line = 0; line < 120; ++line) {
        // Searching onward from the last hit checks the order too. An assertion follows each
        // search because `at` may now be `npos`, which must not be used as the next starting
        // point.
        at = all.find("cellline" + std::to_string(line), at);
        ASSERT_NE(at, std::string::npos) << line;
    }
    // The short neighbour in the tall row and the row that follows it must survive the split as
    // well.
    EXPECT_NE(all.find("short"), std::string::npos);
    EXPECT_NE(all.find("afterrow"), std::string::npos);
}

TEST_F(PdfRendererTest, AHeadingNeverEndsAPage)
{
    // Whatever number of lines comes before it, the heading shares its page with the text after it.
    for (int lines : {44, 45, 46, 47, 48, 49, 50}) {
        // Each further filler paragraph moves the heading down by one, so the seven counts try it
        // at seven different positions.
        std::string text;
        for (int line = 0; line < lines; ++line)
            text += "Filler line " + std::to_string(line) + "\n\n";
        text += "## The heading\n\nThe text after it.\n";
        const auto rendered = render(text, m_liberation);
        ASSERT_TRUE(rendered.ok) << rendered.error;
        for (const auto& page : rendered.pdf.pages) {
            const auto heading = page.find("The heading");
            if (heading != std::string::npos) {
                // The search starts at the heading, so only text that follows it on the same page
                // counts. Pages without the heading are passed over.
                EXPECT_NE(page.find("The text after it.", heading), std::string::npos) << lines;
            }
        }
    }
}

TEST_F(PdfRendererTest, DeepNestingNeedsNoDeepStack)
{
    // Fifty thousand quotes nested in one line, and below them a list 2,000 levels deep in which
    // each level is indented two spaces more (depth 3 has six). Code that calls itself once per
    // level could run out of stack here, which would end the whole test program and not just fail
    // one expectation.
    const std::string quotes(50'000, '>');
    std::string lists;
    for (int depth = 0; depth < 2'000; ++depth)
        lists += std::string(static_cast<std::size_t>(depth) * 2, ' ') + "- item\n";
    const auto rendered = render(quotes + " deep\n\n" + lists, m_liberation);
    ASSERT_TRUE(rendered.ok) << rendered.error;
    EXPECT_NE(rendered.pdf.all_text().find("deep"), std::string::npos);
}

TEST_F(PdfRendererTest, ATenMegabyteRunStopsAtTheDeadline)
{
    // One unbroken run of ten million characters, a paragraph of its own: the render ends, at
    // the latest when it finds the deadline passed (it looks between pieces of the paragraph).
    const std::string text = "Before.\n\n" + std::string(10'000'000, 'z') + "\n";
    const auto document = markdown::parse(text, markdown::ParseOptions::all_extensions());
    pdf::PdfStyle style = pdf::read_pdf_style("").value();
    pdf::RenderRequest request{text, &document, &style, m_liberation.regular, m_liberation.code, {}};
    // Taken after parsing, so the two seconds cover the rendering alone.
    request.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    request.time_limit_seconds = 2;
    const auto result = pdf::render_pdf(request);
    // Either outcome passes: a render that finishes in time, or one stopped by the deadline. Any
    // other error fails on its message.
    if (!result) {
        EXPECT_EQ(result.error().message(), "the export took longer than the 2 seconds an export may take, and was stopped");
    }
}

class PdfRendererPictureTest : public PdfRendererTest {
protected:
    // Writes the bytes into the test's folder and returns the full path. Tests use this same
    // string twice, in the Markdown and in the request's list of pictures. Error messages name the
    // file without its folder.
    std::string picture(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        const auto path = m_dir / name;
        testing::write_bytes(path, bytes);
        return path.string();
    }
};

TEST_F(PdfRendererPictureTest, PngAndJpegAreDrawnWithTheirCaptions)
{
    const auto png = picture("aaaaaaaaaaaaaaaa.png", testing::make_png(400, 300, true));
    const auto jpeg_bytes = testing::make_jpeg(1600, 1200);
    const auto jpeg = picture("bbbbbbbbbbbbbbbb.jpg", jpeg_bytes);
    const auto rendered =
        render("![The PNG](<" + png + ">)\n\n![The JPEG *big*](<" + jpeg + ">)\n", m_liberation, {png, jpeg});
    ASSERT_TRUE(rendered.ok) << rendered.error;
    ASSERT_EQ(rendered.pdf.pictures.size(), 2u);
    // A copy, since `rendered` is const. Sorting it by width puts the PNG first whatever order
    // poppler reports: 300 points against about 482.
    auto pictures = rendered.pdf.pictures;
    std::sort(pictures.begin(), pictures.end(), [](const auto& a, const auto& b) { return a.width < b.width; });
    EXPECT_NEAR(pictures[0].width, 300.0, 2.0); // 400 pixels at 96 to the inch; poppler rounds the areas
    EXPECT_NEAR(pictures[0].height, 225.0, 2.0);
    // The JPEG is wider than the text: scaled to its width, proportions kept.
    const double text_width = 595.276 - 40 * 72 / 25.4;
    // Two margins of 20 mm are about 113.4 points, which leaves 481.9 of the page's 595.3. At 96
    // pixels to the inch the JPEG would be 1200 points wide, so it is scaled down, and its height
    // becomes 481.9 x 0.75 = 361.4.
    EXPECT_NEAR(pictures[1].width, text_width, 2.0);
    EXPECT_NEAR(pictures[1].height, text_width * 0.75, 2.0);
    const std::string all = rendered.pdf.all_text();
    EXPECT_NE(all.find("The PNG"), std::string::npos);
    // The caption keeps the words of the description and drops the emphasis marks around "big".
    EXPECT_NE(all.find("The JPEG big"), std::string::npos);
    // The JPEG's own bytes are in the file, never decoded and encoded again.
    const std::string raw(rendered.bytes.begin(), rendered.bytes.end());
    EXPECT_NE(raw.find(std::string(jpeg_bytes.begin(), jpeg_bytes.end())), std::string::npos);
    // `/DCTDecode` is the PDF filter for JPEG data, so a reader gets the embedded bytes as a JPEG
    // stream.
    EXPECT_NE(raw.find("/DCTDecode"), std::string::npos);
}

TEST_F(PdfRendererPictureTest, AHeadingStaysWithThePictureAfterIt)
{
    // 600 pixels come to 450 points, too tall to fit below just any number of filler lines, so the
    // picture has to move to a new page at some of the counts, and its heading with it.
    const auto png = picture("gggggggggggggggg.png", testing::make_png(600, 600));
    for (int lines : {4, 8, 12, 16, 20}) {
        std::string text;
        for (int line = 0; line < lines; ++line)
            text += "Filler line " + std::to_string(line) + "\n\n";
        text += "## Pictured\n\n![The picture](<" + png + ">)\n";
        const auto rendered = render(text, m_liberation, {png});
        ASSERT_TRUE(rendered.ok) << rendered.error;
        ASSERT_EQ(rendered.pdf.pictures.size(), 1u);
        const int picture_page = rendered.pdf.pictures[0].page;
        // Poppler's page number is used as an index counted from 0. The range is asserted first
        // because the next statement reads `pages` with it.
        ASSERT_LT(static_cast<std::size_t>(picture_page), rendered.pdf.pages.size());
        // The caption reads "The picture", with a small p, so it cannot stand in for the heading
        // "Pictured" in this search.
        EXPECT_NE(rendered.pdf.pages[static_cast<std::size_t>(picture_page)].find("Pictured"), std::string::npos)
            << lines << " lines before it";
    }
}

TEST_F(PdfRendererPictureTest, OnlyThisExportsPicturesAreLoaded)
{
    const auto allowed = picture("cccccccccccccccc.png", testing::make_png(20, 20));
    // A valid picture that is really on disk but is left out of the request's list, so it is the
    // list, and not a missing file, that keeps it from being drawn.
    const auto other = picture("other.png", testing::make_png(20, 20));
    const std::string text = "![other file](<" + other + ">)\n\n"
                             "![web](https://example.com/x.png)\n\n"
                             "<img src=\"" + allowed + "\" alt=\"html picture\">\n\n"
                             "Inline <img src=\"" + allowed + "\" alt=\"inline html\"> too.\n";
    const auto rendered = render(text, m_liberation, {allowed});
    ASSERT_TRUE(rendered.ok) << rendered.error;
    // The two `img` elements name the allowed file and are still not drawn: only Markdown's own
    // picture syntax loads one. What remains of all four is the description, checked below.
    EXPECT_TRUE(rendered.pdf.pictures.empty());
    const std::string all = rendered.pdf.all_text();
    for (const char* description : {"other file", "web", "html picture", "inline html"})
        EXPECT_NE(all.find(description), std::string::npos) << description;
}

TEST_F(PdfRendererPictureTest, PicturesOverThePixelLimitsFailBeforeDecoding)
{
    // 30,000 x 30,000 is 900 megapixels, nine times the limit for one picture. The size has to be
    // judged from the header, before any pixel data is asked for.
    const auto huge = picture("dddddddddddddddd.png", testing::png_header_only(30'000, 30'000));
    auto refused = render("![huge](<" + huge + ">)\n", m_liberation, {huge});
    ASSERT_FALSE(refused.ok);
    EXPECT_EQ(refused.error,
              "picture dddddddddddddddd.png has 30000 x 30000 pixels, more than the 100 megapixels a picture may have");

    std::string text;
    std::vector<std::string> pictures;
    // Each picture has 81 megapixels and passes the limit of 100. Four add up to 324 and the fifth
    // to 405, so the sum passes 400 at index 4, the file the message names.
    for (int idx = 0; idx < 5; ++idx) {
        pictures.push_back(picture("eeeeeeeeeeeeeee" + std::to_string(idx) + ".png", testing::png_header_only(9'000, 9'000)));
        text += "![p](<" + pictures.back() + ">)\n\n";
    }
    refused = render(text, m_liberation, pictures);
    ASSERT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "the pictures have more than the 400 megapixels an export may have together "
                             "(eeeeeeeeeeeeeee4.png goes over)");
}

TEST_F(PdfRendererPictureTest, ADamagedPictureIsNamed)
{
    auto bytes = testing::make_png(50, 50);
    // A PNG ends with a 12-byte IEND chunk, so cutting 30 bytes also takes 18 from what stands
    // before it. The header stays whole, so the size check passes and the damage is found later.
    bytes.resize(bytes.size() - 30);
    const auto damaged = picture("ffffffffffffffff.png", bytes);
    const auto refused = render("![x](<" + damaged + ">)\n", m_liberation, {damaged});
    ASSERT_FALSE(refused.ok);
    // Only the beginning is compared. The detail after the colon is left open, and is printed if
    // the test fails.
    EXPECT_EQ(refused.error.rfind("picture ffffffffffffffff.png is a damaged PNG: ", 0), 0u) << refused.error;
}

} // namespace
} // namespace ostrel

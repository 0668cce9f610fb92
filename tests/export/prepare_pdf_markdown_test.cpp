// The five steps that prepare the Markdown for the PDF renderer, as one table of small texts, and
// the steps run together.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/prepare_pdf_markdown.hpp"
#include "markdown/markdown.hpp"

namespace ostrel::exporting {
namespace {

// Each value picks one of the functions under test, so a single table can hold the rows of all the
// steps and run() turns a row into the matching call.
enum class Step { LineBreaks, Dollars, References, Header, ForeignImages };

// The id ending in 2 appears twice on purpose: the rows below expect the later entry, second.jpg,
// to win. The other paths hold characters that matter inside a Markdown destination: a space, a
// backslash, angle brackets and an ampersand.
const std::vector<PicturePath> kPictures = {
    {"aaaaaaaaaaaaaaa1", "/tmp/ostrel-export-x/p one.png"},
    {"aaaaaaaaaaaaaaa2", "/tmp/ostrel-export-x/first.png"},
    {"aaaaaaaaaaaaaaa2", "/tmp/ostrel-export-x/second.jpg"},
    {"aaaaaaaaaaaaaaa3", "/tmp/odd\\name<1>&amp.png"},
};
// Paths are listed here as they are on disk, without Markdown escapes. second.jpg is left out
// although kPictures has it, so a row can show that an image outside this list is reduced to its
// description.
const std::vector<std::string> kAllowed = {"/tmp/ostrel-export-x/p one.png", "/tmp/odd\\name<1>&amp.png"};

// The title comes last and has a default, so that rows of the other steps can stop after the
// expected text.
struct StepCase {
    Step step;
    std::string input;
    std::string expected;
    std::string title = {}; // for the header
};

// Runs the one step that the row names, never the steps before it, so a failing row points at a
// single function. Only the header step reads the title.
std::string run(const StepCase& row)
{
    switch (row.step) {
    case Step::LineBreaks: return keep_line_breaks(row.input);
    case Step::Dollars: return escape_dollar_signs(row.input);
    case Step::References: return rewrite_export_image_refs(row.input, kPictures);
    // The date is fixed, which lets the expected headers be written out in full whatever day the
    // test runs.
    case Step::Header: return add_metadata_header(row.input, row.title, true, "2026-03-05");
    case Step::ForeignImages: return drop_foreign_images(row.input, kAllowed);
    }
    // No enumerator reaches this line, because each case above returns. It gives the function a
    // value on the path after the switch.
    return {};
}

// The rows are grouped by step, and many come in pairs that differ in one detail to mark where a
// rule ends. In step 1, "1. x" starts a list and gets no break, while "1.5 x" is plain text and
// does. In step 4 a CR and an LF in the title each become one space, so "a\r\nb" gives "a  b" with
// two.
TEST(PreparePdfMarkdown, EachStepRewritesItsSmallTexts)
{
    // A break is two spaces added to whatever the line already ends with, so "a " becomes "a" and
    // three spaces, while a line already ending in two spaces or a backslash stays as it is. Rows
    // that expect their own input back matter as much as the others: they hold the step to leaving
    // code, tables, lists and headings alone.
    const std::vector<StepCase> cases = {
        // Step 1: a plain line followed by another plain line keeps its break.
        {Step::LineBreaks, "a\nb", "a  \nb"},
        {Step::LineBreaks, "a\nb\nc", "a  \nb  \nc"},
        {Step::LineBreaks, "a", "a"},
        {Step::LineBreaks, "a\n", "a\n"},
        {Step::LineBreaks, "a\n\nb", "a\n\nb"},
        {Step::LineBreaks, "a\n   \nb", "a\n   \nb"},
        {Step::LineBreaks, "a\n# h\nb", "a\n# h\nb"},
        {Step::LineBreaks, "a\n- x", "a\n- x"},
        {Step::LineBreaks, "a\n* x", "a\n* x"},
        {Step::LineBreaks, "a\n+ x", "a\n+ x"},
        {Step::LineBreaks, "a\n1. x", "a\n1. x"},
        {Step::LineBreaks, "a\n12) x", "a\n12) x"},
        {Step::LineBreaks, "a\n1.5 x", "a  \n1.5 x"},
        {Step::LineBreaks, "a\n> q", "a\n> q"},
        {Step::LineBreaks, "a\n| t |", "a\n| t |"},
        {Step::LineBreaks, "| t |\nb", "| t |\nb"},
        {Step::LineBreaks, "a\n```\nx\ny\n```", "a\n```\nx\ny\n```"},
        {Step::LineBreaks, "a\n~~~", "a\n~~~"},
        {Step::LineBreaks, "Title\n===", "Title\n==="},
        {Step::LineBreaks, "Title\n---", "Title\n---"},
        {Step::LineBreaks, "a\n* * *", "a\n* * *"},
        {Step::LineBreaks, "a\n___", "a\n___"},
        {Step::LineBreaks, "a\n-x", "a  \n-x"},
        {Step::LineBreaks, "a\n= =", "a  \n= ="},
        {Step::LineBreaks, "a  \nb", "a  \nb"},
        {Step::LineBreaks, "a\\\nb", "a\\\nb"},
        {Step::LineBreaks, "a \nb", "a   \nb"},
        {Step::LineBreaks, "  a\n\tb", "  a  \n\tb"},
        // A tilde fence closes a block that a backtick fence opened.
        {Step::LineBreaks, "```\nx\ny\n~~~\nc\nd", "```\nx\ny\n~~~\nc  \nd"},
        // CR LF text: the spaces go before the CR, and the next line is read without its CR.
        {Step::LineBreaks, "a\r\nb\r\n", "a  \r\nb\r\n"},
        {Step::LineBreaks, "Title\r\n---\r\nBody", "Title\r\n---\r\nBody"},
        {Step::LineBreaks, "a\r\n\r\nb", "a\r\n\r\nb"},
        {Step::LineBreaks, "a  \r\nb", "a  \r\nb"},

        // Step 2.
        {Step::Dollars, "Price $5", "Price \\$5"},
        {Step::Dollars, "Price \\$5", "Price \\$5"},
        {Step::Dollars, "$$", "\\$\\$"},
        {Step::Dollars, "`$x` and $y", "`$x` and \\$y"},
        {Step::Dollars, "``a ` $ b`` $", "``a ` $ b`` \\$"},
        {Step::Dollars, "` $ lone", "` \\$ lone"},
        {Step::Dollars, "``` $", "``` $"}, // a fence line
        {Step::Dollars, "a\\\n$b", "a\\\n\\$b"},
        {Step::Dollars, "```\n$x\n```\n$y", "```\n$x\n```\n\\$y"},
        {Step::Dollars, "$a\r\nb$", "\\$a\r\nb\\$"},

        // Step 3.
        {Step::References, "![d](export-image:aaaaaaaaaaaaaaa1)", "![d](</tmp/ostrel-export-x/p one.png>)"},
        {Step::References, "![d](export-image:aaaaaaaaaaaaaaa2) ![e](export-image:aaaaaaaaaaaaaaa2)",
         "![d](</tmp/ostrel-export-x/second.jpg>) ![e](</tmp/ostrel-export-x/second.jpg>)"},
        {Step::References, "![d](export-image:aaaaaaaaaaaaaaa3)", "![d](</tmp/odd\\\\name\\<1\\>\\&amp.png>)"},
        {Step::References, "![d](export-image:aaaaaaaaaaaaaaa1 \"t\")", "![d](export-image:aaaaaaaaaaaaaaa1 \"t\")"},
        {Step::References, "![d](export-image:bbbbbbbbbbbbbbbb)", "![d](export-image:bbbbbbbbbbbbbbbb)"},
        {Step::References, "![d](<export-image:aaaaaaaaaaaaaaa1>)", "![d](<export-image:aaaaaaaaaaaaaaa1>)"},

        // Step 4: the title as typed, on one line.
        {Step::Header, "Body", "# T\n\n2026-03-05\n\n---\n\nBody", "T"},
        {Step::Header, "", "# a  b\n\n2026-03-05\n\n---\n\n", "a\r\nb"},
        {Step::Header, "", "# Offer \\<draft\\>\n\n2026-03-05\n\n---\n\n", "Offer <draft>"},
        {Step::Header, "", "# \\*Confidential\\*\n\n2026-03-05\n\n---\n\n", "*Confidential*"},
        {Step::Header, "", "# Q1 \\`final\\` \\$5\n\n2026-03-05\n\n---\n\n", "Q1 `final` $5"},
        {Step::Header, "", "# Zażółć\n\n2026-03-05\n\n---\n\n", "Zażółć"},

        // Step 5.
        {Step::ForeignImages, "![x](http://e/x.png)", "x"},
        {Step::ForeignImages, "a ![x](/etc/passwd) b", "a x b"},
        {Step::ForeignImages, "![x](data:image/png;base64,AAAA)", "x"},
        {Step::ForeignImages, "![an *em* `code`](http://x)", "an em code"},
        {Step::ForeignImages, "a ![](http://x) b", "a  b"},
        {Step::ForeignImages, "![p](</tmp/ostrel-export-x/p one.png>)", "![p](</tmp/ostrel-export-x/p one.png>)"},
        {Step::ForeignImages, "![d](</tmp/odd\\\\name\\<1\\>\\&amp.png>)", "![d](</tmp/odd\\\\name\\<1\\>\\&amp.png>)"},
        {Step::ForeignImages, "![s](</tmp/ostrel-export-x/second.jpg>)", "s"},
        {Step::ForeignImages, "![r][1]\n\n[1]: http://e/x.png", "r\n\n[1]: http://e/x.png"},
        {Step::ForeignImages, "<img src=\"http://e/x.png\">", "<img src=\"http://e/x.png\">"},
        {Step::ForeignImages, "![a ![b](http://y) c](http://x)", "a b c"},
        {Step::ForeignImages, "[![a](http://x)](http://y)", "[a](http://y)"},
        {Step::ForeignImages, "![It's \"so\"](http://x)", "It’s “so”"},
        // A description that spells an image is written so that it stays text.
        {Step::ForeignImages, "![\\!\\[y\\]\\(http://e/z.png\\)](http://x)",
         "\\!\\[y\\]\\(http\\:\\/\\/e\\/z\\.png\\)"},
    };
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run reports every
    // failing row. The rows have no names, so the message prints the input and the title to tell
    // them apart.
    for (const StepCase& row : cases)
        EXPECT_EQ(run(row), row.expected) << "input: " << row.input << " title: " << row.title;
}

// Covers the predicate by itself, at its limits: three marks are the least that count, and they
// must all be the same character. Spaces may stand between dashes or underscores, but not between
// equals signs, since "= = =" is no underline. A trailing tab also makes the answer false.
TEST(PreparePdfMarkdown, RuleLinesAreThematicBreaksAndUnderlines)
{
    // The blank text "   " is listed as false because a check that merely skips spaces, without
    // counting marks, would accept it.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"---", true}, {"- - -", true}, {"***", true}, {"_ _ _", true}, {"===", true}, {"==========", true},
        {"--", false}, {"= = =", false}, {"   ", false}, {"-*-", false}, {"--x", false}, {"---\t", false},
    };
    for (const auto& [text, rule] : cases)
        EXPECT_EQ(is_rule_or_underline(text), rule) << text;
}

// Checks what the table cannot: that the output of one step is what the next one needs. The
// picture reference, for example, must have become a path before foreign images are dropped, or it
// would be dropped as well.
TEST(PreparePdfMarkdown, StepsRunInOrderOverTheWholeText)
{
    // The last image has a title, a form that the reference step leaves unchanged. Its destination
    // is therefore still "export-image:..." when foreign images are removed, and only the
    // description "t" remains.
    const std::string content = "Price $5\nnext\n![pic](export-image:aaaaaaaaaaaaaaa1)\n"
                                "![web](http://e/x.png)\n\n![t](export-image:aaaaaaaaaaaaaaa1 \"t\")";
    // With the flag false no header is written, so "Title" does not show up in the result. The
    // "web" image was still an image when line breaks were kept, and the picture line before it
    // has its two spaces.
    EXPECT_EQ(prepare_pdf_markdown(content, "Title", false, kPictures),
              "Price \\$5  \nnext  \n![pic](</tmp/ostrel-export-x/p one.png>)  \nweb\n\nt");
    // The title holds characters that need escaping, and each one comes out with exactly one
    // backslash, so the steps together do not escape the header twice. This call takes no date, so
    // the expected text asks local_date_today for it.
    const std::string with_header = prepare_pdf_markdown("x", "$ & <T>", true, kPictures);
    EXPECT_EQ(with_header, "# \\$ \\& \\<T\\>\n\n" + local_date_today() + "\n\n---\n\nx");
}

// Goes the other way round from the table: the rewritten text is parsed, and the image's
// destination must equal the path on disk. This proves that the escapes written for spaces,
// backslashes and brackets are ones the Markdown parser takes off again.
TEST(PreparePdfMarkdown, ThePictureReferenceReadsBackAsItsPath)
{
    for (const PicturePath& picture : kPictures) {
        const std::string text = rewrite_export_image_refs("![d](export-image:" + picture.id + ")", kPictures);
        const markdown::Document document = markdown::parse(text, markdown::ParseOptions::all_extensions());
        // Stays null when the parser finds no image, which is how a reference that broke the
        // syntax shows itself.
        const markdown::Node* image = nullptr;
        for (const markdown::Node& node : document.nodes())
            if (node.kind == markdown::NodeKind::Image)
                image = &node;
        // ASSERT is needed here, because the check of the destination below dereferences the
        // pointer.
        ASSERT_NE(image, nullptr) << text;
        // Two entries share this id and the later one wins, so the turn of first.png also reads
        // back as second.jpg.
        const std::string wanted = picture.id == "aaaaaaaaaaaaaaa2" ? "/tmp/ostrel-export-x/second.jpg" : picture.path;
        EXPECT_EQ(image->destination, wanted);
    }
}

} // namespace
} // namespace ostrel::exporting

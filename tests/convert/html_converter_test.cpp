// The HTML converter: the golden table of snippets (fixed settings, tables, entities, active
// content) through our Markdown writer, and the title and reading rules on real files.

#include <gtest/gtest.h>

#include "convert/dispatch/dispatch.hpp"
#include "convert/html/html_converter.hpp"
#include "convert/html/html_to_markdown.hpp"
#include "support/temp_dir.hpp"
#include "util/white_space.hpp"

namespace ostrel::convert {
namespace {

using testing::TempDir;

// One row of a table: `html` goes in and `markdown` must come out exactly, apart from white space
// at both ends. `name` appears only in the failure message. The fields are C strings, so a row
// cannot hold a zero byte.
struct Snippet {
    const char* name;
    const char* html;
    const char* markdown;
};

// Trimming lets the rows leave out line ends around the document, so these tables don't check what
// the converter puts there. The copy is made in the same expression that holds the converter's
// temporary result, so the returned string owns its text.
std::string converted(const char* html)
{
    return std::string(trim_white_space(html_to_markdown(html)));
}

// Delimiters grow with what they enclose: a code block holding three backticks gets a fence of
// four, and inline code holding one backtick gets two. Lists use a marker padded to four columns,
// which is also the indent of a nested list.
const Snippet kSettings[] = {
    {"atx headings", "<h1>Title</h1><p>Para</p><h3>Deep</h3>", "# Title\n\nPara\n\n### Deep"},
    {"empty heading", "<h2> </h2><p>x</p>", "x"},
    {"line break", "<p>a<br>b</p>", "a  \nb"},
    {"thematic break", "<p>one</p><hr><p>two</p>", "one\n\n* * *\n\ntwo"},
    {"emphasis", "<p><em>e</em> and <strong>s</strong> and <i>i</i> <b>b</b></p>", "*e* and **s** and *i* **b**"},
    {"spaces move outside emphasis", "<p>a <b> b </b> c</p>", "a **b** c"},
    {"fenced code", "<pre><code class=\"language-cpp\">int x;\nint y;\n</code></pre>", "```cpp\nint x;\nint y;\n```"},
    {"code block holding a fence", "<pre>```\nx\n</pre>", "````\n```\nx\n````"},
    {"inline code", "<p>Use <code>a`b</code> or <code>*x*</code></p>", "Use ``a`b`` or `*x*`"},
    {"bullets", "<ul>\n<li>one</li>\n<li>two</li>\n</ul>", "*   one\n*   two"},
    {"numbered from start", "<ol start=\"3\"><li>a</li><li>b</li></ol>", "3.  a\n4.  b"},
    {"nested list", "<ul><li>a<ul><li>b</li></ul></li><li>c</li></ul>", "*   a\n    *   b\n*   c"},
    {"block quote", "<blockquote><p>q1</p><p>q2</p></blockquote>", "> q1\n>\n> q2"},
    {"link with title", "<p><a href=\"https://x.org/a b\" title=\"T\">link</a></p>", "[link](https://x.org/a%20b \"T\")"},
    {"link in heading", "<h2><a href=\"/x\">Go</a></h2>", "## [Go](/x)"},
    {"picture", "<p><img src=\"p.png\" alt=\"A [x]\"></p>", "![A \\[x\\]](p.png)"},
    {"white space collapses", "<p>  lots   of\n  space  </p>", "lots of space"},
    {"text after a block", "<div><p>x</p>tail</div>", "x\n\ntail"},
    {"head left out", "<html><head><title>T</title><meta charset=utf-8></head><body><p>b</p></body></html>", "b"},
};

// The first row becomes the header even when it is made of td cells, and shorter rows are padded
// to the table's width. Spans leave blank cells: with M over two rows and two columns, the second
// row has only y of its own, but its first two columns are taken, so y lands in the third. A
// colspan of "0" or "x" counts as 1, while a rowspan of " 2rows" counts as 2.
const Snippet kTables[] = {
    {"header and body", "<table><thead><tr><th>Item</th><th>Note</th></tr></thead>"
                        "<tbody><tr><td>alpha</td><td>a|b</td></tr><tr><td>solo</td></tr></tbody></table>",
     "| Item | Note |\n| --- | --- |\n| alpha | a\\|b |\n| solo |  |"},
    {"cells on one line", "<table><tr><td><p>one\ntwo</p></td><td>x<br>y</td></tr></table>",
     "| one two | x y |\n| --- | --- |"},
    {"caption and surrounding text",
     "<p>before</p><table><caption>Cap</caption><tr><td>c</td><td>d</td></tr></table><p>after</p>",
     "before\n\nCap\n\n| c | d |\n| --- | --- |\n\nafter"},
    {"table without cells", "<table><tr></tr></table><p>p</p>", "p"},
    {"a cell spanning columns", "<table><tr><th>Station</th><th colspan=\"2\">Rain</th><th>Days</th></tr>"
                                "<tr><td>A</td><td>1</td><td>2</td><td>3</td></tr></table>",
     "| Station | Rain |  | Days |\n| --- | --- | --- | --- |\n| A | 1 | 2 | 3 |"},
    {"a cell spanning rows", "<table><tr><th>Region</th><th>Station</th><th>Rain</th></tr>"
                             "<tr><td rowspan=\"2\">North</td><td>A</td><td>10</td></tr><tr><td>B</td><td>12</td></tr></table>",
     "| Region | Station | Rain |\n| --- | --- | --- |\n| North | A | 10 |\n|  | B | 12 |"},
    {"a block over two rows and two columns",
     "<table><tr><td rowspan=2 colspan=2>M</td><td>x</td></tr><tr><td>y</td></tr><tr><td>a</td><td>b</td><td>c</td></tr></table>",
     "| M |  | x |\n| --- | --- | --- |\n|  |  | y |\n| a | b | c |"},
    {"a row span after the row's last cell", "<table><tr><td>a</td><td rowspan=\"2\">b</td></tr><tr><td>c</td></tr></table>",
     "| a | b |\n| --- | --- |\n| c |  |"},
    {"span values read as HTML reads them",
     "<table><tr><td colspan=\"0\">a</td><td colspan=\"x\">b</td><td rowspan=\" 2rows\">c</td></tr><tr><td>d</td><td>e</td></tr></table>",
     "| a | b | c |\n| --- | --- | --- |\n| d | e |  |"},
};

// Entities are decoded once, then whatever Markdown would read as markup is escaped. So `&amp;lt;`
// becomes the text `&lt;` and is written `\&lt;`, or a Markdown reader would decode it a second
// time; the ampersand in "Tom & Jerry" starts no entity and stays bare. Line-start marks are
// escaped only where they would count: "# h" is, "#hashtag" is not.
const Snippet kEntities[] = {
    {"decoded and escaped", "<p>Tom &amp; Jerry &lt;3 &copy; &nbsp;x</p>", "Tom & Jerry \\<3 \xC2\xA9 \xC2\xA0x"},
    {"an entity in the text stays text", "<p>&amp;lt;b&amp;gt; &amp;#65;</p>", "\\&lt;b\\&gt; \\&#65;"},
    {"markup characters", "<p>*not* _em_ [x] `c` back\\slash</p>", "\\*not\\* \\_em\\_ \\[x\\] \\`c\\` back\\\\slash"},
    {"line starts", "<p># h</p><p>1. l</p><p>2) m</p><p>- d</p><p>+ p</p><p>&gt; q</p><p>=</p><p>#hashtag</p>",
     "\\# h\n\n1\\. l\n\n2\\) m\n\n\\- d\n\n\\+ p\n\n\\> q\n\n\\=\n\n#hashtag"},
};

// Two treatments are pinned here. Elements such as script, iframe and svg go with their content,
// while an unknown element or a button loses its tags and keeps its text. A refused link keeps its
// text without the destination. The scheme is recognised despite case, a leading space or a tab
// inside it (`&#x09;`). A data: address is refused in a link but kept for a PNG picture.
const Snippet kActiveContent[] = {
    {"script", "<p>a<script>alert(1)</script>b</p>", "ab"},
    {"style", "<style>p{color:red}</style><p>t</p>", "t"},
    {"noscript", "<body><noscript><p>enable js</p></noscript><p>t</p></body>", "t"},
    {"template", "<template><p>hidden</p></template><p>t</p>", "t"},
    {"iframe", "<iframe src=\"https://evil.example\">inner</iframe><p>t</p>", "t"},
    {"object and embed", "<object data=\"x.swf\"><p>fallback</p></object><embed src=\"y.swf\"><p>t</p>", "t"},
    {"svg with script", "<svg><script>x()</script><text>t</text></svg><p>p</p>", "p"},
    {"script link", "<p><a href=\"javascript:alert(1)\">click</a></p>", "click"},
    {"script link hidden by case and tab", "<p><a href=\" JaVa&#x09;ScRiPt:x\">x</a></p>", "x"},
    {"vbscript link", "<p><a href=\"vbscript:msgbox\">v</a></p>", "v"},
    {"data link", "<p><a href=\"data:text/html,&lt;script&gt;x&lt;/script&gt;\">d</a></p>", "d"},
    {"script picture", "<p><img src=\"javascript:x\" alt=\"pic\"></p>", "pic"},
    {"picture of data", "<p><img src=\"data:image/png;base64,AAAA\" alt=\"\"></p>", "![](data:image/png;base64,AAAA)"},
    {"tag written as text", "<p>&lt;img src=x onerror=alert(1)&gt;</p>", "\\<img src=x onerror=alert(1)>"},
    {"comment written as text", "<p>&lt;!-- c --&gt;</p>", "\\<!-- c -->"},
    {"autolink written as text", "<p>&lt;https://x.org&gt;</p>", "\\<https://x.org>"},
    {"unknown element gives its text", "<p><x-widget onclick=\"e()\">hello</x-widget> <blink>b</blink></p>", "hello b"},
    {"attributes never pass", "<p><span onmouseover=\"evil()\" style=\"x\">s</span></p>", "s"},
    {"comments dropped", "<div><!-- secret --></div><p>c</p>", "c"},
    {"form controls", "<form><input value=\"v\"><select><option>o</option></select><button>Go</button></form>", "Go"},
};

// `end` is one past the last row. EXPECT_EQ lets the loop go on after a mismatch, so one run
// reports every failing row.
void expect_table(const Snippet* begin, const Snippet* end)
{
    for (const Snippet* snippet = begin; snippet != end; ++snippet)
        EXPECT_EQ(converted(snippet->html), snippet->markdown) << snippet->name << ": " << snippet->html;
}

TEST(HtmlToMarkdown, FixedSettings) { expect_table(std::begin(kSettings), std::end(kSettings)); }
TEST(HtmlToMarkdown, Tables) { expect_table(std::begin(kTables), std::end(kTables)); }
TEST(HtmlToMarkdown, Entities) { expect_table(std::begin(kEntities), std::end(kEntities)); }
TEST(HtmlToMarkdown, ActiveContentNeverPasses) { expect_table(std::begin(kActiveContent), std::end(kActiveContent)); }

TEST(HtmlToMarkdown, DeepNestingGivesItsText)
{
    // Two elements a level for 5,000 levels leave 10,000 open, and none is closed in the input.
    // The converter has to get through them without exhausting the stack and without dropping the
    // text.
    std::string html;
    for (int level = 0; level < 5000; ++level)
        html += "<div><span>";
    // The asterisks show that text at this depth is still escaped.
    html += "deep *text*";
    EXPECT_EQ(converted(html.c_str()), "deep \\*text\\*");
}

// `title` is "page" in the rows where no usable title is found, because that is the fallback name
// the test passes in.
struct TitleCase {
    const char* name;
    const char* html;
    const char* title;
};

// The title comes from the source text, not from decoded HTML: `&amp;` stays as written and a tag
// with attributes is not matched. Tag case is ignored and outer white space trimmed, but a line
// break inside the title is kept.
TEST(HtmlConverter, TitleFromTheTextAsWritten)
{
    // The row with \xC4\xB0 guards the offsets: that letter takes two bytes, its full lower-case
    // form three, so positions found in a lower-cased copy could cut the original in the wrong
    // place.
    const TitleCase cases[] = {
        {"upper-case tag, spaces trimmed", "<HTML><HEAD><TITLE>  Quarterly report  </TITLE></HEAD></HTML>", "Quarterly report"},
        {"mixed case", "<TiTlE>Mixed</tItLe>", "Mixed"},
        {"empty", "<title></title><p>x</p>", "page"},
        {"white space only", "<title> \n\t </title>", "page"},
        {"closing tag first", "</title> x <title>late", "page"},
        {"attributes do not match", "<title lang=\"en\">With attributes</title>", "page"},
        {"reference kept", "<title>Tom &amp; Jerry</title>", "Tom &amp; Jerry"},
        {"longer lower-case form", "<title>\xC4\xB0stanbul\nnotes</title>", "\xC4\xB0stanbul\nnotes"},
        {"no title", "<p>x</p>", "page"},
    };
    TempDir dir;
    for (const auto& item : cases) {
        const auto path = dir.write("page.html", item.html);
        auto result = convert_html({path, "page", path.string(), nullptr});
        ASSERT_TRUE(result) << item.name << ": " << result.error().message();
        EXPECT_EQ(result->title, item.title) << item.name;
        EXPECT_EQ(result->source_format, "html");
        // The pages declare no character set, but their bytes are valid UTF-8, so no warning is
        // due.
        EXPECT_TRUE(result->warnings.empty());
        EXPECT_TRUE(result->images.empty());
    }
}

TEST(HtmlConverter, ADeclaredUtf8PageIsReadStrictly)
{
    TempDir dir;
    // The declaration matters: without it, the lone \xE9 would make the page read as Windows-1252
    // with a warning instead of failing.
    auto legacy = convert_html(
        {dir.write("legacy.html", "<meta charset=\"utf-8\"><p>caf\xE9</p>"), "legacy", "legacy.html", nullptr});
    ASSERT_FALSE(legacy);
    EXPECT_EQ(legacy.error().message(), "stream did not contain valid UTF-8");

    auto missing = convert_html({dir / "missing.html", "missing", "missing.html", nullptr});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "No such file or directory (os error 2)");

    // An empty file is a success with empty Markdown, and its title is the fallback name.
    auto empty = convert_html({dir.write("empty.html", ""), "empty", "empty.html", nullptr});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->markdown, "");
    EXPECT_EQ(empty->title, "empty");
}

// "Notes.HTM" also shows that the extension is matched whatever its case.
TEST(HtmlConverter, TheDispatchGivesHtmForBothExtensions)
{
    TempDir dir;
    for (const char* name : {"Notes.HTM", "notes.html"}) {
        const auto path = dir.write(name, "<h1>N</h1>");
        auto result = convert_file_to_markdown(path, new_cancel_flag());
        ASSERT_TRUE(result) << name;
        EXPECT_EQ(result->source_format, "html");
        // Compared without trimming, unlike the snippet tables, so a trailing line break would
        // fail here.
        EXPECT_EQ(result->markdown, "# N");
        EXPECT_EQ(result->source_path, path.string());
        // The page has a heading but no title element; the title is the file's stem, not "N".
        EXPECT_EQ(result->title, std::filesystem::path(name).stem().string());
    }
    // A file name that is not UTF-8 still converts. The stem is not used as title, which becomes
    // "Untitled", while the source path keeps its readable part and has U+FFFD in place of the bad
    // byte. The file system must accept such a name for this to run.
    auto odd = convert_file_to_markdown(dir.write(std::string("caf\xE9.html"), "<p>x</p>"), new_cancel_flag());
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->title, "Untitled");
    EXPECT_EQ(odd->source_path, (dir.path() / "caf\xEF\xBF\xBD.html").string());
}

} // namespace
} // namespace ostrel::convert

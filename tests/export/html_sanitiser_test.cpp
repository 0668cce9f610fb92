// The exported page's filter of active content, on its own: what goes, what stays byte for byte.

#include <gtest/gtest.h>

#include <string>

#include "export/html_sanitiser.hpp"

namespace ostrel::exporting {
namespace {

// Compares the filter's output with the exact text expected of it, with no Markdown writer in
// between. A tag that loses nothing is copied as it was written, single quotes and line breaks
// included; one that loses an attribute is written again with double quotes, so that title='a"b'
// becomes title="a&quot;b". Some elements go with all they hold, as a script does, others only as
// tags: a form leaves its field and an object its fallback text. Text that begins no proper tag,
// such as 1<2 or a tag cut off at the end, is escaped instead of dropped.
TEST(HtmlSanitiser, ActiveContentGoesAndInertMarkupStays)
{
    // One piece of HTML and its outcome. The text in kept is the whole result to the byte, so a
    // row where it equals html states that the filter must not touch the input; what only labels a
    // failure.
    struct Case {
        const char* what;
        std::string html;
        std::string kept;
    };
    // Addresses are judged with references decoded and tabs and leading blanks ignored, so
    // "java&Tab;script:" counts as a script. A colon ends a scheme only after a valid scheme name:
    // "foo):" and "./x:y" stay, while "localhost:5001/f" reads as the scheme localhost and loses
    // its href. One bad entry in a srcset drops the whole attribute. A web picture becomes a link,
    // but inside a link only its text, since links cannot nest; <a/> opens a link in HTML despite
    // its slash, which is why the picture after it gives bare text.
    const std::vector<Case> cases = {
        {"inert markup is untouched", "<p>Hello <b>x</b> &amp; y</p>\n<hr />\n", "<p>Hello <b>x</b> &amp; y</p>\n<hr />\n"},
        {"the writer's task box", "<input type=\"checkbox\" checked=\"\" disabled=\"\" /> done",
         "<input type=\"checkbox\" checked=\"\" disabled=\"\" /> done"},
        {"a script goes with its content", "<script>alert(1)</script>\n<p>after</p>", "\n<p>after</p>"},
        {"a script in any case", "<SCRIPT type=module>x()</ScRiPt >b", "b"},
        {"an unclosed script runs to the end", "a<script>alert(1)", "a"},
        {"an event handler goes", "<img src=data:image/png;base64,AA onerror=alert(1)>", "<img src=\"data:image/png;base64,AA\">"},
        {"a handler after a slash", "<img/onload=alert(1) src=\"p.png\">", "<img src=\"p.png\">"},
        {"an unquoted value runs to a space", "<img/onload=alert(1)/src=\"p.png\">", "<img>"},
        {"a javascript link", "<a href=\"javascript:alert(1)\">x</a>", "<a>x</a>"},
        {"a hidden javascript link", "<a href=\"  jav&#x61;script&colon;alert(1)\">x</a>", "<a>x</a>"},
        {"a javascript link split by a tab", "<a href=\"java&Tab;script:alert(1)\">x</a>", "<a>x</a>"},
        {"a numeric reference without its semicolon", "<a href=\"&#106avascript:x\">x</a>", "<a>x</a>"},
        {"a vbscript link", "<a HREF='VBScript:x'>x</a>", "<a>x</a>"},
        {"a data link", "<a href=\"data:text/html,x\">d</a>", "<a>d</a>"},
        {"web and mail links stay", "<a href=\"https://example.com/?a=1&amp;b=2\">w</a><a href=\"mailto:a@b.c\">m</a>",
         "<a href=\"https://example.com/?a=1&amp;b=2\">w</a><a href=\"mailto:a@b.c\">m</a>"},
        {"a tag kept whole stays as written", "<a href='page?x=1&y=2'\n  title = x>r</a >", "<a href='page?x=1&y=2'\n  title = x>r</a >"},
        {"a tag that loses an attribute is written again", "<a href='p' onclick='x()' title='a\"b'>r</a>",
         "<a href=\"p\" title=\"a&quot;b\">r</a>"},
        {"a relative address with a colon in its path", "<a href=\"foo):\">l</a><a href=\"./x:y\">m</a>",
         "<a href=\"foo):\">l</a><a href=\"./x:y\">m</a>"},
        {"a scheme the list does not know loses its address",
         "<a href=\"irc://h:1/c\">i</a><a href=\"a+b+c:d\">j</a><a href=\"localhost:5001/f\">k</a><a href=\"mailto:a@b\">m</a>",
         "<a>i</a><a>j</a><a>k</a><a href=\"mailto:a@b\">m</a>"},
        {"schemes that carry a document of their own go", "<a href=\"blob:x\">b</a><a href=\"view-source:x\">v</a>",
         "<a>b</a><a>v</a>"},
        {"a picture's data URL stays", "<img src=\"data:image/png;base64,AAA\" alt=\"a\" />",
         "<img src=\"data:image/png;base64,AAA\" alt=\"a\" />"},
        {"an srcset with a script address", "<img srcset=\"a.png 1x, javascript:alert(1) 2x\">", "<img>"},
        {"a web picture becomes a link with its address",
         "<img src=\"https://example.org/p.png?a=1&amp;b=2\" alt=\"A chart\" />",
         "<a href=\"https://example.org/p.png?a=1&amp;b=2\">A chart (https://example.org/p.png?a=1&amp;b=2)</a>"},
        {"a web picture that is a link's content becomes its text",
         "<a href=\"/uri\"><img src=\"https://e/moon.jpg\" alt=\"moon\" /></a> <img src=\"http://e/p\"><a/><img src=\"http://e/q\">",
         "<a href=\"/uri\">moon (https://e/moon.jpg)</a> <a href=\"http://e/p\">http://e/p</a><a/>http://e/q"},
        {"a picture beside the page stays", "<img src='img/p.png'>", "<img src='img/p.png'>"},
        {"a picture with a script address loses it", "<img src=\"javascript:alert(1)\" alt=\"x\">", "<img alt=\"x\">"},
        {"a picture's sources from elsewhere go",
         "<picture><source srcset=\"https://e/a.webp 1x, https://e/b.webp 2x\"><img src=\"data:image/png;base64,AA\"></picture>",
         "<picture><source><img src=\"data:image/png;base64,AA\"></picture>"},
        {"embedded sources stay", "<img srcset=\"data:image/png;base64,AA 1x, data:image/png;base64,BB 2x\">",
         "<img srcset=\"data:image/png;base64,AA 1x, data:image/png;base64,BB 2x\">"},
        {"a poster or background from elsewhere goes", "<video poster=\"https://e/p.png\"></video><td background=\"http://e/b.png\">",
         "<video></video><td>"},
        {"a link's ping goes", "<a href=\"https://e/\" ping=\"https://e/track\">w</a>", "<a href=\"https://e/\">w</a>"},
        {"frames and objects go", "<iframe src=\"https://e\"></iframe><object data=\"x.swf\">fallback</object><embed src=\"y\">t",
         "fallbackt"},
        {"a form goes, its fields stay inert", "<form action=\"https://e\"><input name=\"a\"></form>", "<input name=\"a\">"},
        {"base, link and meta go", "<base href=\"https://e/\"><link rel=\"stylesheet\" href=\"x\"><meta http-equiv=\"refresh\" content=\"0\">x",
         "x"},
        {"comments go", "<!-- c --><p>x</p><!-->z<!--->y<!?x>w</ x>v", "<p>x</p>zywv"},
        {"instructions, declarations and CDATA show as the text they are, to their own ends",
         "<?php echo '>'; ?>a<!DOCTYPE html>b<![CDATA[>&<]]>c<!ELEMENT br EMPTY>",
         "&lt;?php echo '&gt;'; ?&gt;a&lt;!DOCTYPE html&gt;b&lt;![CDATA[&gt;&amp;&lt;]]&gt;c&lt;!ELEMENT br EMPTY&gt;"},
        {"an unclosed instruction runs to the end as text", "<?x <script>alert(1)</script>", "&lt;?x &lt;script&gt;alert(1)&lt;/script&gt;"},
        {"a text area keeps its text as written", "<textarea><img src=x onerror=alert(1)></textarea><b>",
         "<textarea><img src=x onerror=alert(1)></textarea><b>"},
        {"an unclosed text area is closed", "<textarea>x", "<textarea>x</textarea>"},
        {"a < that begins no tag is text", "a < b and <3 and 1<2", "a &lt; b and &lt;3 and 1&lt;2"},
        {"a tag that never ends is text", "<a href=x", "&lt;a href=x"},
        {"a tag name broken by another tag", "<scr<script>ipt>alert(1)</script>", "&lt;scr"},
        {"a title that closes a plain-text element", "<noembed><img title=\"</noembed><img src onerror=alert(1)>\"></noembed>",
         "<img src>\">"},
        {"quotes in a value stay inside it", "<div title='a\"b' onclick=x>q</div>", "<div title=\"a&quot;b\">q</div>"},
        {"a chart's SVG keeps its style and drops its script",
         "<figure class=\"chart\"><svg viewBox=\"0 0 10 10\"><style>.a>b{fill:red}</style><script>x()</script>"
         "<a xlink:href=\"javascript:x\"><text>t</text></a><set attributeName=\"href\" to=\"javascript:x\"/></svg></figure>",
         "<figure class=\"chart\"><svg viewBox=\"0 0 10 10\"><style>.a>b{fill:red}</style><a><text>t</text></a></svg></figure>"},
    };
    // The end tag of a plain-text element counts even inside what looks like a quoted value:
    // noembed ends at the first one, within the title, and the img behind it is then filtered as a
    // tag of its own, leaving "<img src>" and the rest as text. In a text area markup is mere
    // text, so the onerror there stays. An unclosed text area gets its end tag, as the page's
    // later tags would otherwise be read as its text. EXPECT_EQ lets the rows after a failed one
    // run.
    for (const auto& c : cases)
        EXPECT_EQ(without_active_content(c.html), c.kept) << c.what;
}

} // namespace
} // namespace ostrel::exporting

#include <gtest/gtest.h>

#include "export/pdf_renderer/html_text.hpp"

namespace ostrel {
namespace {

TEST(PdfHtmlText, BlocksBecomeLinesAndTagsGo)
{
    struct Case {
        const char* html;
        pdf::HtmlContext context;
        const char* text;
    };
    const Case cases[] = {
        {"<div class=\"formulas\"><div class=\"formula\"><code>a = 2</code> <span>2</span></div>\n"
         "<div class=\"formula\"><code>b = a * 3</code> <span class=\"formula-result\">6</span></div></div>",
         pdf::HtmlContext::Block, "a = 2 2\nb = a * 3 6"},
        {"<p>one</p><p>two<br>three</p>", pdf::HtmlContext::Block, "one\ntwo\nthree"},
        {"<table><tr><th>h</th><td>c</td></tr></table>", pdf::HtmlContext::Block, "h c"},
        {"<script>alert(1)</script><style>p{}</style>kept", pdf::HtmlContext::Block, "kept"},
        {"<!-- note -->&amp; &lt;x&gt; &#233;&#x263A; &bogus;", pdf::HtmlContext::Block,
         "& <x> \xc3\xa9\xe2\x98\xba &bogus;"},
        {"<img src=\"/etc/passwd\" alt=\"a &quot;cat&quot;\">", pdf::HtmlContext::Block, "a \"cat\""},
        {"<img src='x' alt='single quoted'/>", pdf::HtmlContext::Inline, "single quoted"},
        {"<img src=x>", pdf::HtmlContext::Inline, ""},
        {"<span>", pdf::HtmlContext::Inline, ""},
        {"<br/>", pdf::HtmlContext::Inline, "\n"},
        {"a < b and c > d", pdf::HtmlContext::Inline, "a < b and c > d"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pdf::html_to_text(c.html, c.context), c.text) << c.html;
}

} // namespace
} // namespace ostrel

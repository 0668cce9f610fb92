// export_to_html through the dispatcher with JSON arguments, as the page calls it: the fixed
// pieces of the page, the title, the fonts and the body as cmark-gfm writes it.

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "app/bind_commands.hpp"
#include "app/dispatcher.hpp"
#include "export/export_fonts.hpp"
#include "runtime/main_loop.hpp"
#include "shell/app.hpp"
#include "support/dispatch_call.hpp"
#include "support/temp_dir.hpp"
#include "util/base64.hpp"
#include "util/str_cat.hpp"

namespace ostrel::testing {
namespace {

// The page's policy lets it load nothing but its own inline styles and embedded pictures and fonts.
const std::string kPrologue = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"UTF-8\">\n"
                              "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                              "style-src 'unsafe-inline'; img-src data:; font-src data:; base-uri 'none'; "
                              "form-action 'none'\">\n"
                              "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n<title>";
// The stack the page must name when no known font key is sent. The first entry of kStylesheetRules
// repeats the same text, so a change of the stack has to be made in both places.
const std::string kSystemStack =
    "-apple-system, BlinkMacSystemFont, 'Segoe UI', 'Noto Sans', Helvetica, Arial, sans-serif";

// The rules of the stylesheet, each with its declarations in order.
struct CssRule {
    // Carries the media block's condition in front when the rule stands inside one, so the print
    // rule for body and the plain one stay apart.
    std::string selector;
    // Each as "property: value", trimmed and without its semicolon. The order counts, since the
    // vectors are compared whole.
    std::vector<std::string> declarations;
};

// In the order of the page, since the test compares the two lists index by index: a rule added,
// moved or dropped in the stylesheet needs the same change here. The print entries spell out the
// prefix that parse_css puts before a selector from the media block.
const std::vector<CssRule> kStylesheetRules = {
    {":root", {"--font-body: -apple-system, BlinkMacSystemFont, 'Segoe UI', 'Noto Sans', Helvetica, Arial, sans-serif",
               "--font-mono: 'SF Mono', 'Fira Code', 'Fira Mono', 'Roboto Mono', Menlo, Consolas, monospace",
               "--color-text: #1f2328", "--color-muted: #636c76", "--color-border: #d1d9e0",
               "--color-bg-code: #f6f8fa", "--color-bg-blockquote: #f6f8fa", "--color-link: #0969da"}},
    {"*", {"box-sizing: border-box"}},
    {"body", {"font-family: var(--font-body)", "font-size: 16px", "line-height: 1.7", "color: var(--color-text)",
              "max-width: 780px", "margin: 0 auto", "padding: 3rem 2rem", "-webkit-font-smoothing: antialiased"}},
    {"h1, h2, h3, h4, h5, h6", {"margin-top: 1.5em", "margin-bottom: 0.5em", "font-weight: 600", "line-height: 1.3"}},
    {"h1", {"font-size: 2em", "border-bottom: 1px solid var(--color-border)", "padding-bottom: 0.3em"}},
    {"h2", {"font-size: 1.5em", "border-bottom: 1px solid var(--color-border)", "padding-bottom: 0.3em"}},
    {"h3", {"font-size: 1.25em"}},
    {"h4", {"font-size: 1em"}},
    {"p", {"margin: 0.8em 0"}},
    {"a", {"color: var(--color-link)", "text-decoration: none"}},
    {"a:hover", {"text-decoration: underline"}},
    {"ul, ol", {"padding-left: 2em", "margin: 0.5em 0"}},
    {"li", {"margin: 0.25em 0"}},
    {"li > p", {"margin: 0.25em 0"}},
    {"input[type=\"checkbox\"]", {"margin-right: 0.5em"}},
    {"blockquote", {"margin: 1em 0", "padding: 0.5em 1em", "border-left: 4px solid var(--color-border)",
                    "background: var(--color-bg-blockquote)", "color: var(--color-muted)"}},
    {"blockquote > p", {"margin: 0.3em 0"}},
    {"code", {"font-family: var(--font-mono)", "font-size: 0.875em", "background: var(--color-bg-code)",
              "padding: 0.2em 0.4em", "border-radius: 4px"}},
    {"pre", {"background: var(--color-bg-code)", "padding: 1em", "border-radius: 6px", "overflow-x: auto",
             "line-height: 1.5", "margin: 1em 0"}},
    {"pre code", {"background: none", "padding: 0", "font-size: 0.85em"}},
    {"table", {"border-collapse: collapse", "width: 100%", "margin: 1em 0"}},
    {"th, td", {"border: 1px solid var(--color-border)", "padding: 0.5em 0.75em", "text-align: left"}},
    {"th", {"background: var(--color-bg-code)", "font-weight: 600"}},
    {"tr:nth-child(even)", {"background: #f9fafb"}},
    {"hr", {"border: none", "border-top: 1px solid var(--color-border)", "margin: 2em 0"}},
    {"img", {"max-width: 100%", "height: auto"}},
    {"del", {"color: var(--color-muted)"}},
    {".export-meta", {"margin-bottom: 2em", "padding-bottom: 1em", "border-bottom: 2px solid var(--color-border)"}},
    {".export-meta h1", {"border-bottom: none", "margin-top: 0"}},
    {".export-meta .date", {"color: var(--color-muted)", "font-size: 0.9em"}},
    {".formulas", {"margin: 1em 0", "padding: 0.5em 0.75em", "background: var(--color-bg-code)", "border-radius: 6px"}},
    {".formula", {"display: flex", "align-items: baseline", "justify-content: space-between", "gap: 1.5em",
                  "padding: 0.15em 0"}},
    {".formula > code", {"background: none", "padding: 0", "font-size: 0.875em", "white-space: pre-wrap",
                         "word-break: break-word"}},
    {".formula-comment", {"color: var(--color-muted)"}},
    {".formula-result", {"flex: none", "font-family: var(--font-mono)", "font-size: 0.875em",
                         "font-variant-numeric: tabular-nums", "color: var(--color-text)"}},
    {".formula-result-error", {"color: #b42318"}},
    {"figure.chart", {"margin: 1em 0", "text-align: center"}},
    {"figure.chart > svg", {"max-width: 100%", "height: auto"}},
    {"@media print, body", {"padding: 0", "max-width: none", "font-size: 12pt"}},
    {"@media print, pre", {"white-space: pre-wrap", "word-wrap: break-word"}},
    {"@media print, a", {"color: inherit"}},
    {"@media print, h1, h2, h3", {"page-break-after: avoid"}},
    {"@media print, pre, blockquote, table, .formulas, figure.chart", {"page-break-inside: avoid"}},
};

// Cuts spaces, line feeds and tabs from both ends and leaves those inside alone, so a value broken
// over two lines would keep its break.
std::string trimmed(std::string text)
{
    const auto first = text.find_first_not_of(" \n\t");
    // Blank text has no first character to start from, and substr would throw on npos.
    if (first == std::string::npos)
        return {};
    // Both positions are inclusive, hence the one added: for " a b\n" the first is 1, the last is
    // 3 and three characters are taken.
    return text.substr(first, text.find_last_not_of(" \n\t") - first + 1);
}

// The rules of a stylesheet without its comments, a rule inside a media block named
// "@media print, <selector>".
std::vector<CssRule> parse_css(std::string css)
{
    // Comments go before anything is parsed, since a brace or semicolon inside one would be read
    // as CSS. The two added characters take the closing mark along. It counts on each comment
    // being closed.
    for (auto open = css.find("/*"); open != std::string::npos; open = css.find("/*"))
        css.erase(open, css.find("*/", open) + 2 - open);
    std::vector<CssRule> rules;
    std::string media;
    for (std::size_t pos = 0; pos < css.size();) {
        // Looking for either brace tells the cases apart: an opening one starts a rule or a media
        // block, while a closing one found here can only end a media block, because a rule's own
        // is skipped together with its declarations.
        const std::size_t brace = css.find_first_of("{}", pos);
        if (brace == std::string::npos)
            break;
        if (css[brace] == '}') { // the end of the media block
            media.clear();
            pos = brace + 1;
            continue;
        }
        const std::string selector = trimmed(css.substr(pos, brace - pos));
        if (selector.starts_with("@media")) {
            // Seven characters are "@media " with its space, so "@media print" leaves "print, ".
            // Only the opening brace is passed, so that the rules inside are read by the same
            // loop.
            media = selector.substr(7) + ", ";
            pos = brace + 1;
            continue;
        }
        const std::size_t close = css.find('}', brace);
        CssRule rule{media.empty() ? selector : "@media " + media + selector, {}};
        std::string body = css.substr(brace + 1, close - brace - 1);
        for (std::size_t at = 0; at < body.size();) {
            std::size_t semicolon = body.find(';', at);
            // The last declaration may stand without a semicolon; the end of the body closes it
            // then.
            if (semicolon == std::string::npos)
                semicolon = body.size();
            // The white space after the last semicolon trims to nothing and is no declaration: "\n
            // margin: 0;\n" gives one entry, not two.
            if (std::string declaration = trimmed(body.substr(at, semicolon - at)); !declaration.empty())
                rule.declarations.push_back(declaration);
            at = semicolon + 1;
        }
        rules.push_back(std::move(rule));
        // Past the rule's closing brace; left in place, it would be taken for the end of the media
        // block, and the print rules after it would lose their prefix.
        pos = close + 1;
    }
    return rules;
}

std::string today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    return date;
}

// Gives each test its own App over its own temporary directory, so that no test sees files another
// one left.
class HtmlExportCommand : public ::testing::Test {
protected:
    HtmlExportCommand()
        : app(std::make_unique<QueueMainLoop>(), AppPaths{home / "data", home / "config", ""}, std::vector<std::string>{},
              home.path()),
          dispatcher(app, bind_all_commands())
    {
    }

    // A refusal is recorded as a failure with the arguments and the message but does not end the
    // test, as ASSERT cannot be used in a function that returns a value.
    std::string page(const nlohmann::json& args)
    {
        const Answer answer = dispatch_and_wait(dispatcher, "export_to_html", args);
        EXPECT_TRUE(answer.ok) << args.dump() << ": " << answer.refusal();
        return answer.value.is_string() ? answer.value.get<std::string>() : std::string();
    }

    // What lies between the body tag's line feed and the closing one.
    std::string body_of(const std::string& text)
    {
        const std::string open = "<body>\n";
        const std::size_t start = text.find(open) + open.size();
        // The leading line feed belongs to the page's frame and not to the body, so a body's own
        // last line feed stays in the result: "<p>x</p>\n" comes back with it.
        const std::string close = "\n</body>\n</html>";
        EXPECT_TRUE(text.ends_with(close));
        return text.substr(start, text.size() - close.size() - start);
    }

    // Members are built in this order and destroyed in reverse: the directory must be there before
    // app takes its paths, and dispatcher is given app, so it has to go first.
    TempDir home;
    App app;
    Dispatcher dispatcher;
};

// Checks the page from its first byte to its last. The stylesheet is compared as parsed rules
// rather than as text, which leaves it free to change its indentation and comments.
TEST_F(HtmlExportCommand, PageIsTheFixedPiecesAroundTheBody)
{
    const std::string text = page({{"content", "Hello *there*"}, {"title", "Notes"}, {"includeMetadata", false}});
    // The font comes as a second :root rule behind the stylesheet. Its specificity equals that of
    // the stylesheet's own, so by the cascade the later one sets --font-body.
    const std::string head_end = ":root { --font-body: " + kSystemStack + "; }\n</style>\n</head>\n<body>\n";
    ASSERT_TRUE(text.starts_with(kPrologue + "Notes</title>\n<style>\n\n")) << text.substr(0, 300);
    const std::size_t stylesheet_start = (kPrologue + "Notes</title>\n<style>\n").size();
    // The brace and the property on one line tell this rule from the stylesheet's own :root, which
    // breaks the line after its brace.
    const std::size_t head_end_at = text.find(head_end);
    ASSERT_NE(head_end_at, std::string::npos);
    const std::string stylesheet = text.substr(stylesheet_start, head_end_at - stylesheet_start);
    EXPECT_TRUE(stylesheet.starts_with("\n") && stylesheet.ends_with("\n"));
    EXPECT_EQ(text.substr(head_end_at), head_end + "\n<p>Hello <em>there</em></p>\n\n</body>\n</html>");

    const std::vector<CssRule> rules = parse_css(stylesheet);
    ASSERT_EQ(rules.size(), kStylesheetRules.size());
    for (std::size_t rule_idx = 0; rule_idx < rules.size(); ++rule_idx) {
        EXPECT_EQ(rules[rule_idx].selector, kStylesheetRules[rule_idx].selector);
        EXPECT_EQ(rules[rule_idx].declarations, kStylesheetRules[rule_idx].declarations)
            << kStylesheetRules[rule_idx].selector;
    }
}

// The title stands in two places with the same escaping. Ampersands, angle brackets and double
// quotes are replaced, an apostrophe is not. Text that looks like a reference is escaped again, so
// "&amp;" shows as typed, and Markdown in the title is not read.
TEST_F(HtmlExportCommand, TitleIsEscapedInTheTitleAndTheHeader)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Offer & <draft> \"final\" it's", "Offer &amp; &lt;draft&gt; &quot;final&quot; it's"},
        {"&amp;", "&amp;amp;"},
        {"", ""},
        {"Zażółć *x*", "Zażółć *x*"},
    };
    for (const auto& [title, escaped] : cases) {
        const std::string text = page({{"content", "x"}, {"title", title}, {"includeMetadata", true}});
        EXPECT_TRUE(text.starts_with(kPrologue + escaped + "</title>\n")) << title;
        // With metadata the header takes up the line before the body, so the result has no empty
        // line in front, unlike the tests that leave it out. An empty title still gives an empty
        // heading.
        EXPECT_EQ(body_of(text), "<div class=\"export-meta\"><h1>" + escaped + "</h1><p class=\"date\">" + today() +
                                     "</p></div>\n<p>x</p>\n")
            << title;
    }
}

// A key that is not known falls back to the system stack without a refusal, and case matters:
// "Lexend" is not "lexend". The key liberation-sans has a stack of its own but embeds nothing.
TEST_F(HtmlExportCommand, EachFontKeyGivesItsStackAndOnlyTheThreeFamiliesEmbedTheirFiles)
{
    using exporting::ExportFont;
    struct FontCase {
        nlohmann::json key; // null: the key is left out
        // Tells apart the two rows with a null key: true sends fontFamily as a JSON null, false
        // leaves the key out of the arguments. Both must give the system stack.
        bool sent;
        std::string stack;
        std::optional<ExportFont> embedded;
        std::string css_name;
        std::string data_type;
        std::string format;
    };
    const std::vector<FontCase> cases = {
        {"lexend", true, "'Lexend', sans-serif", ExportFont::Lexend, "Lexend", "font/ttf", "truetype"},
        {"atkinson", true, "'Atkinson Hyperlegible', sans-serif", ExportFont::Atkinson, "Atkinson Hyperlegible",
         "font/ttf", "truetype"},
        {"opendyslexic", true, "'OpenDyslexic', sans-serif", ExportFont::OpenDyslexic, "OpenDyslexic", "font/otf",
         "opentype"},
        {"liberation-sans", true, "'Liberation Sans', Arial, Helvetica, sans-serif", std::nullopt, "", "", ""},
        {"Lexend", true, kSystemStack, std::nullopt, "", "", ""},
        {"", true, kSystemStack, std::nullopt, "", "", ""},
        {"system", true, kSystemStack, std::nullopt, "", "", ""},
        {nullptr, true, kSystemStack, std::nullopt, "", "", ""},
        {nullptr, false, kSystemStack, std::nullopt, "", "", ""},
    };
    for (int round = 0; round < 2; ++round) { // the second round takes the texts built in the first
        for (const FontCase& row : cases) {
            SCOPED_TRACE(row.key.dump());
            nlohmann::json args = {{"content", "x"}, {"title", "T"}, {"includeMetadata", false}};
            if (row.sent)
                args["fontFamily"] = row.key;
            const std::string text = page(args);
            EXPECT_NE(text.find(":root { --font-body: " + row.stack + "; }\n</style>"), std::string::npos);
            const std::size_t style = text.find("<style>\n") + 8;
            // The stylesheet's own :root follows the font rules. With no font embedded the match
            // lies at the start itself, and the length comes to zero.
            const std::string faces = text.substr(style, text.find("\n:root {\n", style) - style);
            if (!row.embedded) {
                EXPECT_EQ(faces, "");
                continue;
            }
            const auto& family = exporting::export_font_family(*row.embedded);
            // Regular before bold, the order the rules must have on the page. The bytes are views,
            // so the family they come from has to outlive this list.
            const std::vector<std::pair<std::string, std::string_view>> wanted = {
                {"400", family.face(exporting::kRegularSuffix)->bytes},
                {"700", family.face(exporting::kBoldSuffix)->bytes}};
            // How far into faces the rules have been matched. Each weight moves it on by prefix,
            // data and suffix, and it must end at the size of faces, so nothing unexpected can
            // follow the two rules.
            std::size_t consumed = 0;
            for (const auto& [weight, bytes] : wanted) {
                // One rule: its fixed text around the family, weight, type, data and format.
                const std::string before_data = "@font-face{font-family:'" + row.css_name + "';font-weight:" + weight +
                                                ";font-style:normal;src:url(data:" + row.data_type + ";base64,";
                const std::string after_data = ") format('" + row.format + "');}\n";
                // ASSERT, since the offsets that follow mean nothing unless the fixed text is
                // where it should be. The message is cut to 200 characters because a whole font
                // stands behind it.
                ASSERT_EQ(faces.compare(consumed, before_data.size(), before_data), 0) << faces.substr(consumed, 200);
                const std::size_t data_start = consumed + before_data.size();
                // Base64 has no parenthesis in its alphabet, so the first one closes the url.
                const std::size_t data_end = faces.find(')', data_start);
                ASSERT_NE(data_end, std::string::npos);
                ASSERT_EQ(faces.compare(data_end, after_data.size(), after_data), 0) << weight;
                auto decoded = decode_base64_strict(std::string_view(faces).substr(data_start, data_end - data_start));
                ASSERT_TRUE(decoded) << decoded.error().message();
                // A plain comparison inside EXPECT_TRUE keeps a mismatch from printing two whole
                // fonts.
                EXPECT_TRUE(*decoded == bytes) << weight;
                consumed = data_end + after_data.size();
            }
            EXPECT_EQ(consumed, faces.size());
        }
    }
}

// Shows which extensions of Markdown are read. Tables, struck text, task boxes and heading
// attributes become HTML; footnotes, formulas in dollar signs and plain quotes or dashes stay as
// typed. A task mark counts only at the start of a list item. A script leaves the line feed that
// ended its block, hence the lone one expected there.
TEST_F(HtmlExportCommand, BodyIsTheMarkdownAsWrittenWithInertRawHtmlKept)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"| a | b |\n|---|:-:|\n| 1 | 2 |",
         "<table>\n<thead>\n<tr>\n<th>a</th>\n<th align=\"center\">b</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n"
         "<td>1</td>\n<td align=\"center\">2</td>\n</tr>\n</tbody>\n</table>\n"},
        {"~~struck~~ and - [x] not a task", "<p><del>struck</del> and - [x] not a task</p>\n"},
        {"- [x] done", "<ul>\n<li><input type=\"checkbox\" checked=\"\" disabled=\"\" /> done</li>\n</ul>\n"},
        {"A note[^1] \"quoted\" -- it's...", "<p>A note[^1] &quot;quoted&quot; -- it's...</p>\n"},
        {"<div class=\"formulas\"><div class=\"formula\"><code>a = 1</code></div></div>\n\nText <kbd>K</kbd>",
         "<div class=\"formulas\"><div class=\"formula\"><code>a = 1</code></div></div>\n<p>Text <kbd>K</kbd></p>\n"},
        {"<script>alert(1)</script>", "\n"},
        {"## Part {#part .wide}", "<h2 id=\"part\" class=\"wide\">Part</h2>\n"},
        {"$x$ and $$y$$", "<p>$x$ and $$y$$</p>\n"},
    };
    for (const auto& [content, body] : cases) {
        const std::string text = page({{"content", content}, {"title", "T"}, {"includeMetadata", false}});
        // Without the header the body follows the line feed after <body> and the empty header's.
        EXPECT_EQ(body_of(text), "\n" + body) << content;
    }
}

// The choice is made for the document as a whole: one right-to-left paragraph is enough for the
// English one beside it to get dir as well. The attribute goes on what holds text, such as a list
// item or a table cell, and not on the list or table around it.
TEST_F(HtmlExportCommand, ADocumentWithRightToLeftTextGivesEachBlockOfTextItsOwnDirection)
{
    // Each case: the document and its body. A document without right-to-left text is as before.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"مرحبا بالعالم.\n\nHello.", "<p dir=\"auto\">مرحبا بالعالم.</p>\n<p dir=\"auto\">Hello.</p>\n"},
        {"# שלום\n\n> ציטוט", "<h1 dir=\"auto\">שלום</h1>\n<blockquote dir=\"auto\">\n<p dir=\"auto\">ציטוט</p>\n</blockquote>\n"},
        {"- أول\n- second", "<ul>\n<li dir=\"auto\">أول</li>\n<li dir=\"auto\">second</li>\n</ul>\n"},
        {"| اسم |\n|---|\n| قيمة |",
         "<table>\n<thead>\n<tr>\n<th dir=\"auto\">اسم</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td dir=\"auto\">قيمة</td>\n</tr>\n</tbody>\n</table>\n"},
        // A block that names its own direction keeps it; code keeps the direction it is written in.
        {"<p dir=\"ltr\">עברית</p>\n\n    كود", "<p dir=\"ltr\">עברית</p>\n<pre><code>كود\n</code></pre>\n"},
        {"## عربي {#part}", "<h2 dir=\"auto\" id=\"part\">عربي</h2>\n"},
        {"Only left to right.", "<p>Only left to right.</p>\n"},
    };
    for (const auto& [content, body] : cases) {
        const std::string text = page({{"content", content}, {"title", "T"}, {"includeMetadata", false}});
        EXPECT_EQ(body_of(text), "\n" + body) << content;
    }
    // A right-to-left title gives the header its direction too.
    const std::string titled = page({{"content", "x"}, {"title", "تقرير"}, {"includeMetadata", true}});
    EXPECT_TRUE(body_of(titled).starts_with("<div class=\"export-meta\"><h1 dir=\"auto\">تقرير</h1>")) << body_of(titled);
}

// A link with a script address keeps its text and loses its href, whether Markdown or raw HTML
// wrote it, and also when a character reference hides the scheme. A picture from the web turns
// into a link, so that opening the page fetches nothing, while one embedded as data stays.
TEST_F(HtmlExportCommand, NothingLiveLeavesInTheBody)
{
    // Raw HTML and Markdown alike; the page's own formula blocks and chart figures stay.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Text <img src=\"x.png\" onerror=\"alert(1)\"> here", "<p>Text <img src=\"x.png\"> here</p>\n"},
        {"![A chart](https://example.org/c.png) and ![](data:image/png;base64,AA)",
         "<p><a href=\"https://example.org/c.png\">A chart (https://example.org/c.png)</a> and "
         "<img src=\"data:image/png;base64,AA\" alt=\"\" /></p>\n"},
        {"<a href=\"https://example.com/\" ping=\"https://example.com/seen\">w</a>",
         "<p><a href=\"https://example.com/\">w</a></p>\n"},
        {"<iframe src=\"https://example.com/\"></iframe>\n\nafter", "\n<p>after</p>\n"},
        {"[click](javascript:alert(1)) and [web](https://example.com/a)",
         "<p><a>click</a> and <a href=\"https://example.com/a\">web</a></p>\n"},
        {"![pic](javascript:alert(1))", "<p><img alt=\"pic\" /></p>\n"},
        {"<a href=\"jav&#x61;script:alert(1)\" onclick=\"x()\">a</a>", "<p><a>a</a></p>\n"},
        {"<div class=\"formulas\"><div class=\"formula\"><code>$a = 1</code><span class=\"formula-result\">1</span></div></div>",
         "<div class=\"formulas\"><div class=\"formula\"><code>$a = 1</code><span class=\"formula-result\">1</span></div></div>\n"},
        {"<figure class=\"chart\">\n<svg viewBox=\"0 0 10 10\"><style>#c>g{fill:red}</style><g onload=\"x()\"><text>t</text></g></svg>\n</figure>",
         "<figure class=\"chart\">\n<svg viewBox=\"0 0 10 10\"><style>#c>g{fill:red}</style><g><text>t</text></g></svg>\n</figure>\n"},
        {"<form action=\"https://example.com/\"><input name=\"q\"></form>", "<input name=\"q\">\n"},
        {"<!-- note --><meta http-equiv=\"refresh\" content=\"0;url=https://example.com/\">", "\n"},
    };
    for (const auto& [content, body] : cases) {
        const std::string text = page({{"content", content}, {"title", "T"}, {"includeMetadata", false}});
        EXPECT_EQ(body_of(text), "\n" + body) << content;
    }
}

// A refusal names the argument at fault and says whether it is missing or of the wrong type. The
// wording is compared whole, so a change of it shows here. A null fontFamily is not among the
// cases: the font test sends one and gets a page.
TEST_F(HtmlExportCommand, MissingOrWrongArgumentsAreRefused)
{
    const std::vector<std::pair<nlohmann::json, std::string>> cases = {
        {{{"title", "T"}, {"includeMetadata", false}},
         "invalid args `content` for command `export_to_html`: command export_to_html missing required key content"},
        {{{"content", "x"}, {"includeMetadata", false}},
         "invalid args `title` for command `export_to_html`: command export_to_html missing required key title"},
        {{{"content", "x"}, {"title", "T"}, {"includeMetadata", "yes"}},
         "invalid args `includeMetadata` for command `export_to_html`: invalid type: string \"yes\", expected a boolean"},
        {{{"content", "x"}, {"title", "T"}, {"includeMetadata", false}, {"fontFamily", 3}},
         "invalid args `fontFamily` for command `export_to_html`: invalid type: integer `3`, expected a string"},
    };
    for (const auto& [args, refusal] : cases) {
        const Answer answer = dispatch_and_wait(dispatcher, "export_to_html", args);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.refusal(), refusal);
    }
}

// The examples of the CommonMark specification, as Debian's pulldown-cmark source package ships
// them (each example's Markdown and the HTML the specification expects), numbered from 1.
struct SpecExample {
    int number = 0;
    std::string markdown;
    std::string html;
};

// Takes the examples out of Rust source by searching for fixed text, not by parsing. The result is
// empty when the directory, the package or its file is missing, and the caller has to check for
// that.
std::vector<SpecExample> commonmark_examples()
{
    std::vector<SpecExample> examples;
    std::error_code error;
    // With the error code a missing directory gives an empty range, where the plain constructor
    // would throw.
    for (const auto& entry : std::filesystem::directory_iterator("/usr/share/cargo/registry", error)) {
        if (!entry.path().filename().string().starts_with("pulldown-cmark-"))
            continue;
        std::ifstream file(entry.path() / "tests" / "suite" / "spec.rs");
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // Each example: fn spec_test_N() { let original = r##"..."##; let expected = r##"..."##; ... }
        const auto raw_after = [&](std::string_view key, std::size_t from, std::size_t& end) {
            const std::string open = str_cat("let ", key, " = r##\"");
            const std::size_t start = text.find(open, from);
            if (start == std::string::npos)
                return std::optional<std::string>();
            const std::size_t body = start + open.size();
            // The raw string ends at a quote followed by two hash signs, so quotes inside an
            // example do not cut it short, and the text needs no unescaping.
            end = text.find("\"##;", body);
            if (end == std::string::npos)
                return std::optional<std::string>();
            return std::optional<std::string>(text.substr(body, end - body));
        };
        for (std::size_t at = text.find("fn spec_test_"); at != std::string::npos; at = text.find("fn spec_test_", at + 1)) {
            SpecExample example;
            // Thirteen is the length of "fn spec_test_"; atoi stops at the parenthesis behind the
            // number.
            example.number = std::atoi(text.c_str() + at + 13);
            std::size_t end = at;
            auto markdown = raw_after("original", at, end);
            // Starts where the Markdown ended, so that both texts come from the same example.
            auto html = markdown ? raw_after("expected", end, end) : std::nullopt;
            // An example without both texts ends the reading of this file; those read before it
            // are kept.
            if (!html)
                break;
            examples.push_back({example.number, std::move(*markdown), std::move(*html)});
        }
        // One package directory is enough. Going on to another could add the same numbers twice.
        if (!examples.empty())
            break;
    }
    return examples;
}

TEST_F(HtmlExportCommand, CommonMarkExamplesComeOutAsTheSpecificationWritesThem)
{
    // Every example comes out as the specification writes it, but these, by design or by the parser.
    const std::map<int, std::string> exceptions = {
        {28, "cmark-gfm reads a reference to a code point beyond Unicode as U+FFFD"},
        {156, "a tag that never ends shows as text, lest it take the page's own closing tags"},
        {157, "a tag that never ends shows as text"},
        {158, "a tag that never ends shows as text"},
        {170, "a script goes"},
        {171, "cmark-gfm does not read a text area as a block of raw HTML"},
        {177, "a comment goes"},
        {178, "a script goes"},
        {179, "a comment goes"},
        {180, "a processing instruction shows as the text it is"},
        {181, "a declaration shows as the text it is"},
        {182, "a CDATA section shows as the text it is"},
        {183, "a comment goes"},
        {308, "a comment goes"},
        {309, "a comment goes"},
        {595, "an address of a scheme the page does not allow loses its href"},
        {597, "an address of a scheme the page does not allow loses its href"},
        {598, "an address of a scheme the page does not allow loses its href"},
        {600, "an address of a scheme the page does not allow loses its href"},
        {624, "a comment goes"},
        {627, "a processing instruction shows as the text it is"},
        {628, "a declaration shows as the text it is"},
        {629, "a CDATA section shows as the text it is"},
    };
    const std::vector<SpecExample> examples = commonmark_examples();
    // Without the package the loop would have nothing to check and the test would pass; the
    // minimum makes that a failure.
    ASSERT_GE(examples.size(), 600u) << "the CommonMark examples come with librust-pulldown-cmark-dev (scripts/setup test)";
    for (const auto& example : examples) {
        // The reasons in the map are there for the reader; the test looks at the number alone. An
        // entry thus switches its example off, whatever the page gives for it.
        if (exceptions.contains(example.number))
            continue;
        const std::string body = body_of(page({{"content", example.markdown}, {"title", "T"}, {"includeMetadata", false}}));
        EXPECT_EQ(body, "\n" + example.html) << "example " << example.number << ":\n" << example.markdown;
    }
    // What the exceptions of the page's design give instead.
    const std::vector<std::pair<std::string, std::string>> instead = {
        {"<?php\n\n  echo '>';\n\n?>\nokay", "&lt;?php\n\n  echo '&gt;';\n\n?&gt;\n<p>okay</p>\n"},
        {"foo <![CDATA[>&<]]>", "<p>foo &lt;![CDATA[&gt;&amp;&lt;]]&gt;</p>\n"},
        {"foo <!ELEMENT br EMPTY>", "<p>foo &lt;!ELEMENT br EMPTY&gt;</p>\n"},
        {"<div id=\"foo\"\n*hi*", "&lt;div id=\"foo\"\n*hi*\n"},
        {"foo <!-- this is a\ncomment - with hyphen -->", "<p>foo </p>\n"},
        {"<irc://foo.bar:2233/baz>", "<p><a>irc://foo.bar:2233/baz</a></p>\n"},
    };
    for (const auto& [markdown, body] : instead)
        EXPECT_EQ(body_of(page({{"content", markdown}, {"title", "T"}, {"includeMetadata", false}})), "\n" + body) << markdown;
}

} // namespace
} // namespace ostrel::testing

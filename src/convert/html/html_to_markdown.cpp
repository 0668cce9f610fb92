/*
 * Parses HTML with gumbo and writes the tree as Markdown, one recursive call per element. A call
 * returns the Markdown of its subtree: inline elements wrap their children's text in delimiters,
 * while blocks put empty lines around it. The parent glues the pieces together with join, which
 * merges the newlines where two pieces meet, so an element needs to know nothing of its
 * neighbours. Tables take a path of their own, either as a grid of cells or, when they lay out the
 * page, as a run of blocks. The writer also gathers which limits cut a table short.
 */
#include "convert/html/html_to_markdown.hpp"

#include <gumbo.h>

#include <algorithm>
#include <charconv>
#include <vector>

#include "convert/html/gumbo_arena.hpp"
#include "convert/html/html_inline_pictures.hpp"
#include "convert/html/html_layout_tables.hpp"
#include "convert/html/html_table_spans.hpp"
#include "convert/markdown_table.hpp"
#include "convert/markdown_text_escape.hpp"
#include "util/str_cat.hpp"
#include "util/text_case.hpp"

namespace ostrel::convert {

namespace {

// Deeper elements give their text only: the writer recurses once per level, and a page nested
// thousands of levels deep must not exhaust a pool thread's stack.
constexpr int kMaxElementDepth = 256;

bool is_html_space(char letter)
{
    return letter == ' ' || letter == '\t' || letter == '\n' || letter == '\r' || letter == '\f';
}

// Elements dropped with everything in them: active content, and what is not document text.
bool is_dropped(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_SCRIPT: case GUMBO_TAG_STYLE: case GUMBO_TAG_NOSCRIPT: case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_IFRAME: case GUMBO_TAG_OBJECT: case GUMBO_TAG_EMBED: case GUMBO_TAG_APPLET:
    case GUMBO_TAG_HEAD: case GUMBO_TAG_TITLE: case GUMBO_TAG_SVG: case GUMBO_TAG_MATH:
    case GUMBO_TAG_NOEMBED: case GUMBO_TAG_NOFRAMES: case GUMBO_TAG_FRAMESET: case GUMBO_TAG_FRAME:
    case GUMBO_TAG_PARAM: case GUMBO_TAG_SOURCE: case GUMBO_TAG_TRACK: case GUMBO_TAG_INPUT:
    case GUMBO_TAG_SELECT: case GUMBO_TAG_OPTION: case GUMBO_TAG_DATALIST: case GUMBO_TAG_BASE:
    case GUMBO_TAG_LINK: case GUMBO_TAG_META: case GUMBO_TAG_AREA: case GUMBO_TAG_MAP:
        return true;
    default:
        return false;
    }
}

// Tags that get nothing but empty lines around their content. Headings, lists, quotations,
// preformatted text and tables are blocks too, but convert_element has a case for them before it
// asks here.
bool is_block(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_ADDRESS: case GUMBO_TAG_ARTICLE: case GUMBO_TAG_ASIDE: case GUMBO_TAG_AUDIO:
    case GUMBO_TAG_BODY: case GUMBO_TAG_CANVAS: case GUMBO_TAG_CENTER: case GUMBO_TAG_DD:
    case GUMBO_TAG_DIR: case GUMBO_TAG_DIV: case GUMBO_TAG_DL: case GUMBO_TAG_DT:
    case GUMBO_TAG_FIELDSET: case GUMBO_TAG_FIGCAPTION: case GUMBO_TAG_FIGURE: case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_FORM: case GUMBO_TAG_HEADER: case GUMBO_TAG_HGROUP: case GUMBO_TAG_HTML:
    case GUMBO_TAG_MAIN: case GUMBO_TAG_MENU: case GUMBO_TAG_NAV: case GUMBO_TAG_OUTPUT:
    case GUMBO_TAG_P: case GUMBO_TAG_SECTION: case GUMBO_TAG_DETAILS: case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_VIDEO: case GUMBO_TAG_LEGEND: case GUMBO_TAG_TEXTAREA: case GUMBO_TAG_CAPTION:
        return true;
    default:
        return false;
    }
}

// Null when the attribute is absent. The node must be an element, since this reads the element
// member of its union, and the pointer is good for as long as the tree is.
const char* attribute(const GumboNode* node, const char* name)
{
    const GumboAttribute* found = gumbo_get_attribute(&node->v.element.attributes, name);
    return found ? found->value : nullptr;
}

std::string_view trim_spaces(std::string_view text)
{
    while (!text.empty() && is_html_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_html_space(text.back()))
        text.remove_suffix(1);
    return text;
}

std::size_t leading_count(std::string_view text, char letter)
{
    std::size_t count = 0;
    while (count < text.size() && text[count] == letter)
        ++count;
    return count;
}

std::size_t trailing_count(std::string_view text, char letter)
{
    std::size_t count = 0;
    while (count < text.size() && text[text.size() - 1 - count] == letter)
        ++count;
    return count;
}

// True for a link or picture address whose scheme runs script (or holds a document of its own),
// after what browsers ignore: leading control characters and spaces, tabs and line breaks
// anywhere, letter case.
bool has_script_scheme(std::string_view url, bool picture)
{
    std::string scheme;
    for (char letter : url) {
        const auto byte = static_cast<unsigned char>(letter);
        if (byte <= 0x20 && scheme.empty())
            continue;
        if (letter == '\t' || letter == '\n' || letter == '\r')
            continue;
        if (letter == ':')
            break;
        // The longest name compared below has ten letters, so a longer run without a colon cannot
        // match, and the scan of a long address stops early.
        if (scheme.size() > 16)
            return false;
        scheme += static_cast<char>(letter >= 'A' && letter <= 'Z' ? letter - 'A' + 'a' : letter);
    }
    if (scheme == "javascript" || scheme == "vbscript")
        return true;
    if (scheme == "data") {
        if (!picture)
            return true;
        const std::string lowered = ascii_lowercase(url.substr(0, 32));
        return lowered.find("data:image/") == std::string::npos;
    }
    return false;
}

// A link destination that stays one destination: spaces and angle brackets percent-encoded,
// parentheses escaped.
std::string link_destination(std::string_view url)
{
    // A Markdown destination ends at a space or an unbalanced parenthesis. "a b(1).html" becomes
    // "a%20b\(1\).html". A percent sign is left alone, so what is already encoded is not encoded
    // twice.
    std::string out;
    for (char letter : trim_spaces(url)) {
        switch (letter) {
        case ' ': out += "%20"; break;
        case '\n': case '\r': case '\t': break;
        case '<': out += "%3C"; break;
        case '>': out += "%3E"; break;
        case '(': out += "\\("; break;
        case ')': out += "\\)"; break;
        default: out += letter;
        }
    }
    return out;
}

// Gives the title with the space that parts it from the destination, or nothing for a null or
// empty one, so callers append it unconditionally. A title of a "b" becomes "a \"b\"" with a space
// in front. Line breaks turn into spaces, because an empty line inside a title would end the link.
std::string link_title(const char* title)
{
    if (!title || !*title)
        return "";
    std::string out = " \"";
    for (const char* cursor = title; *cursor; ++cursor) {
        if (*cursor == '"' || *cursor == '\\')
            out += '\\';
        out += (*cursor == '\n' || *cursor == '\r') ? ' ' : *cursor;
    }
    return out + "\"";
}

// One space is kept at either end, since it may be what separates a word from the next inline
// element. Where it turns out to be surplus, join drops it.
std::string collapse_spaces(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool in_space = false;
    for (char letter : text) {
        if (is_html_space(letter)) {
            if (!in_space)
                out += ' ';
            in_space = true;
        } else {
            out += letter;
            in_space = false;
        }
    }
    return out;
}

// Appends `piece` the way block and inline output meet: newlines at the seam merge into at most
// one empty line, with the spaces around them dropped; a space after a space or a line start is
// dropped.
void join(std::string& acc, std::string_view piece)
{
    if (piece.empty())
        return;
    // With acc "a\n\n" and piece "\n\nb", lead and trail are both 2, and the result is "a\n\nb"
    // rather than four newlines. The larger side wins, so a paragraph break is not weakened by a
    // single newline across the seam. piece must not point into acc, which is cut before piece is
    // appended.
    const std::size_t lead = leading_count(piece, '\n');
    const std::size_t trail = trailing_count(acc, '\n');
    if (lead > 0 || trail > 0) {
        const std::size_t newlines = std::min<std::size_t>(2, std::max(lead, trail));
        acc.resize(acc.size() - trail);
        // With a single newline the spaces stay, because two spaces before it are a hard line
        // break: "a  \n" followed by "b" must remain "a  \nb".
        if (newlines == 2)
            while (!acc.empty() && acc.back() == ' ')
                acc.pop_back();
        piece.remove_prefix(lead);
        while (!piece.empty() && piece.front() == ' ')
            piece.remove_prefix(1);
        // Spaces joined to nothing but newlines leave an empty string: "\n\n" and " " give "".
        // White space alone thus does not count as content.
        if (!acc.empty() || !piece.empty() || lead > 0)
            acc.append(newlines, '\n');
        acc.append(piece);
        return;
    }
    // An empty acc keeps the piece's leading space, so that the join one level up can decide
    // whether it separates two words.
    if (!acc.empty() && (acc.back() == ' ' || acc.back() == '\n'))
        while (!piece.empty() && piece.front() == ' ')
            piece.remove_prefix(1);
    acc.append(piece);
}

// join(acc, piece) with `piece` given away: into an empty `acc` it is moved, not copied, so the
// outer levels of a large page (document, html, body) never hold its Markdown twice.
void join(std::string& acc, std::string&& piece)
{
    if (!acc.empty()) {
        join(acc, std::string_view(piece));
        return;
    }
    // Gives what the copying form gives for an empty acc, by a single erase inside the buffer:
    // "\n\n\n  x" has lead 3 and spaces 2, so three characters go after the first two newlines and
    // "\n\nx" is left.
    const std::size_t lead = leading_count(piece, '\n');
    if (lead > 0) {
        std::size_t spaces = 0;
        while (lead + spaces < piece.size() && piece[lead + spaces] == ' ')
            ++spaces;
        const std::size_t newlines = std::min<std::size_t>(2, lead);
        piece.erase(newlines, lead - newlines + spaces);
    }
    acc = std::move(piece);
}

// The result is a view into the caller's text, so that string must outlive it. Trailing hard
// breaks go as well, since they are spaces and a newline.
std::string_view trim_block(std::string_view text)
{
    while (!text.empty() && (text.front() == '\n' || text.front() == ' '))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    return text;
}

// "a" becomes "\n\na\n\n", while blank content becomes an empty string, so an empty div leaves no
// gap in the page.
std::string block(std::string_view content)
{
    content = trim_block(content);
    if (content.empty())
        return "";
    return str_cat("\n\n", content, "\n\n");
}

// block(content) made in `content`'s own buffer, for the same reason as join's moving form.
std::string block(std::string&& content)
{
    std::size_t back = content.size();
    while (back > 0 && (content[back - 1] == '\n' || content[back - 1] == ' '))
        --back;
    content.resize(back);
    std::size_t front = 0;
    while (front < content.size() && (content[front] == '\n' || content[front] == ' '))
        ++front;
    if (front == content.size())
        return "";
    // Makes room for exactly two characters before the content, which are then overwritten with
    // newlines. For " x" front is 1: one newline is inserted, giving "\n x", and replacing the
    // first two characters gives "\n\nx".
    if (front >= 2)
        content.erase(0, front - 2);
    else
        content.insert(0, 2 - front, '\n');
    content.replace(0, 2, "\n\n");
    content.append("\n\n");
    return std::move(content);
}

// `prefix` before the first line, the same width of spaces before every other non-empty line.
std::string indent_lines(std::string_view content, std::string_view first_prefix, std::string_view prefix)
{
    std::string out(first_prefix);
    for (std::size_t index = 0; index < content.size(); ++index) {
        out += content[index];
        // Empty lines get no prefix, which would only be trailing spaces. "a\n\nb" with the marker
        // "*   " becomes "*   a\n\n    b".
        if (content[index] == '\n' && index + 1 < content.size() && content[index + 1] != '\n')
            out += prefix;
    }
    return out;
}

// Moves the spaces at both ends of an inline element's content outside its delimiters.
std::string wrap_inline(std::string_view content, std::string_view open, std::string_view close)
{
    // Markdown does not read "**bold **" as strong text, because a closing delimiter may not
    // follow a space. The content "bold " is therefore written as "**bold** ".
    std::size_t front = 0;
    while (front < content.size() && content[front] == ' ')
        ++front;
    std::size_t back = content.size();
    while (back > front && content[back - 1] == ' ')
        --back;
    // Content of spaces alone comes back as it is: delimiters with nothing between them would show
    // up as literal marks.
    if (front == back)
        return std::string(content.substr(0, front));
    return str_cat(content.substr(0, front), open, content.substr(front, back - front), close, content.substr(back));
}

// With at_line_start_only, a run counts only when it begins a line: for "x````" and then "``" on
// the next line the answer is 2, and without the flag it is 4.
std::size_t longest_run(std::string_view text, char letter, bool at_line_start_only)
{
    std::size_t longest = 0;
    std::size_t run = 0;
    bool line_start = true;
    bool counting = true;
    for (char current : text) {
        if (current == letter && counting) {
            ++run;
            longest = std::max(longest, run);
        } else {
            run = 0;
            counting = !at_line_start_only;
        }
        if (current == '\n') {
            line_start = true;
            counting = true;
        } else {
            line_start = false;
        }
    }
    (void)line_start;
    return longest;
}

// Made anew for each conversion, because the flags in m_cuts are set but not cleared again: a
// writer used twice would report the first page's cuts for the second.
class MarkdownWriter {
public:
    explicit MarkdownWriter(ImageCollector* collector) : m_collector(collector) {}
    const HtmlTableCuts& cuts() const { return m_cuts; }

    std::string convert_children(const GumboNode* node, int depth)
    {
        std::string acc;
        // A gumbo node holds its data in a union, and the document keeps its children in another
        // member than an element does, so the type has to be tested before either is read.
        const GumboVector& children = node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children
                                                                          : node->v.element.children;
        for (unsigned child_idx = 0; child_idx < children.length; ++child_idx)
            join(acc, convert_node(static_cast<const GumboNode*>(children.data[child_idx]), depth));
        return acc;
    }

private:
    std::string convert_node(const GumboNode* node, int depth)
    {
        switch (node->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            if (m_in_pre > 0)
                return node->v.text.text;
            return markdown_text_every_mark(collapse_spaces(node->v.text.text));
        case GUMBO_NODE_ELEMENT:
            // From here down the subtree is flattened to its text. plain_text gathers it without
            // recursion, so however much deeper the page goes, the call stack grows no further.
            if (depth >= kMaxElementDepth)
                return plain_text(node);
            return convert_element(node, depth + 1);
        default: // comments, templates, the document
            return "";
        }
    }

    std::string convert_element(const GumboNode* node, int depth)
    {
        const GumboTag tag = node->v.element.tag;
        // Comes before the switch so that the children of a dropped element are not visited
        // either.
        if (is_dropped(tag))
            return "";
        switch (tag) {
        case GUMBO_TAG_H1: case GUMBO_TAG_H2: case GUMBO_TAG_H3:
        case GUMBO_TAG_H4: case GUMBO_TAG_H5: case GUMBO_TAG_H6: {
            std::string content = convert_children(node, depth);
            // A Markdown heading is one line; a newline left in from a br or a nested block would
            // push the rest of the heading out into a paragraph.
            std::replace(content.begin(), content.end(), '\n', ' ');
            const std::string_view text = trim_block(content);
            if (text.empty())
                return "";
            // The heading tags follow one another in gumbo's enum, so h3 gives 2 + 1 and three
            // number signs.
            const std::size_t level = static_cast<std::size_t>(tag - GUMBO_TAG_H1) + 1;
            return str_cat("\n\n", std::string(level, '#'), " ", text, "\n\n");
        }
        case GUMBO_TAG_BR:
            return m_in_pre > 0 ? "\n" : "  \n";
        case GUMBO_TAG_HR:
            // Written with asterisks, the rule cannot be taken for the underline that makes a
            // heading of the line above, as a row of dashes can.
            return "\n\n* * *\n\n";
        case GUMBO_TAG_EM: case GUMBO_TAG_I: case GUMBO_TAG_CITE: case GUMBO_TAG_VAR: case GUMBO_TAG_DFN:
            return wrap_inline(convert_children(node, depth), "*", "*");
        case GUMBO_TAG_STRONG: case GUMBO_TAG_B:
            return wrap_inline(convert_children(node, depth), "**", "**");
        case GUMBO_TAG_CODE: case GUMBO_TAG_KBD: case GUMBO_TAG_SAMP: case GUMBO_TAG_TT:
            if (m_in_pre > 0)
                return convert_children(node, depth);
            // Works from the raw text, not from converted children: inside a code span, backslash
            // escapes and emphasis marks would be shown literally.
            return inline_code(node);
        case GUMBO_TAG_PRE:
            return code_block(node);
        case GUMBO_TAG_BLOCKQUOTE: {
            std::string content(trim_block(convert_children(node, depth)));
            if (content.empty())
                return "";
            std::string quoted = "> ";
            // An empty line gets a bare ">", without which the quotation would end there. "a\n\nb"
            // becomes "> a\n>\n> b". A quotation inside this one already carries its own marks and
            // gains another level.
            for (std::size_t index = 0; index < content.size(); ++index) {
                quoted += content[index];
                if (content[index] == '\n')
                    quoted += (index + 1 < content.size() && content[index + 1] != '\n') ? "> " : ">";
            }
            return block(quoted);
        }
        case GUMBO_TAG_UL: case GUMBO_TAG_OL:
            return list(node, depth);
        case GUMBO_TAG_LI:
            // Reached for an item that is not a direct child of a list, which is written as a
            // bullet; list calls list_item itself, with the right marker.
            return list_item(node, depth, "*   ");
        case GUMBO_TAG_A:
            return link(node, depth);
        case GUMBO_TAG_IMG:
            return picture(node);
        case GUMBO_TAG_TABLE:
            return table(node, depth);
        default:
            if (is_block(tag))
                return block(convert_children(node, depth));
            // Unknown and purely inline elements, such as span, are transparent: their content
            // joins the text around them.
            return convert_children(node, depth);
        }
    }

    // Items follow one another with one newline between them, and the finished list is set apart
    // as a block unless it sits directly in an item of another list.
    std::string list(const GumboNode* node, int depth)
    {
        const bool ordered = node->v.element.tag == GUMBO_TAG_OL;
        long number = 1;
        if (const char* start = ordered ? attribute(node, "start") : nullptr) {
            const std::string_view text = trim_spaces(start);
            long parsed = 0;
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
            // The whole value must be a number, so "3x" and "-1" leave the count at 1. CommonMark
            // allows at most nine digits in a list marker, hence the upper bound.
            if (error == std::errc() && end == text.data() + text.size() && parsed >= 0 && parsed < 1'000'000'000)
                number = parsed;
        }
        std::string body;
        const GumboVector& children = node->v.element.children;
        for (unsigned child_idx = 0; child_idx < children.length; ++child_idx) {
            const auto* child = static_cast<const GumboNode*>(children.data[child_idx]);
            // The item is converted here rather than through convert_node because it needs its
            // marker. That bypasses the depth test there, so the test is repeated; at the limit
            // the item goes through convert_node and comes out as plain text.
            if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == GUMBO_TAG_LI && depth < kMaxElementDepth) {
                const std::string marker = ordered ? str_cat(number++, ".  ") : std::string("*   ");
                join(body, list_item(child, depth + 1, marker));
            } else {
                join(body, convert_node(child, depth));
            }
        }
        const std::string_view items = trim_block(body);
        if (items.empty())
            return "";
        const GumboNode* parent = node->parent;
        // A list directly inside an item gets single newlines. An empty line before it would make
        // the outer list a loose one, whose items are shown as paragraphs.
        if (parent && parent->type == GUMBO_NODE_ELEMENT && parent->v.element.tag == GUMBO_TAG_LI)
            return str_cat("\n", items, "\n");
        return str_cat("\n\n", items, "\n\n");
    }

    std::string list_item(const GumboNode* node, int depth, std::string_view marker)
    {
        const std::string content = convert_children(node, depth);
        const std::string_view text = trim_block(content);
        // Further lines must line up with the text after the marker, or they would fall out of the
        // item. The width follows the marker: "10.  " is five wide, so "a\nb" becomes "10.  a\n
        // b". This is also what nests an inner list.
        return indent_lines(text, marker, std::string(marker.size(), ' ')) + "\n";
    }

    std::string link(const GumboNode* node, int depth)
    {
        const std::string content = convert_children(node, depth);
        const char* href = attribute(node, "href");
        // An anchor without a usable address, such as one that merely names a place, keeps its
        // content and loses the link.
        if (!href || trim_spaces(href).empty() || has_script_scheme(href, false))
            return content;
        std::string text = content;
        // Has to come before wrap_inline, which moves spaces but not newlines outside the
        // brackets. A div inside the link gives "\n\nhere\n\n", which becomes "  [here](x)  ". An
        // empty line between the brackets would break the link.
        std::replace(text.begin(), text.end(), '\n', ' ');
        const std::string target = str_cat("](", link_destination(href), link_title(attribute(node, "title")), ")");
        // wrap_inline would return blank text without its delimiters and so lose the address; here
        // a link with no text is written as "[](x)".
        if (trim_spaces(text).empty())
            return str_cat(text, "[", target);
        return wrap_inline(text, "[", target);
    }

    std::string picture(const GumboNode* node)
    {
        const char* alt = attribute(node, "alt");
        std::string alt_text;
        // Brackets and backslashes are escaped because the text will stand between "![" and "]",
        // where a stray bracket could end it early.
        for (const char* cursor = alt ? alt : ""; *cursor; ++cursor) {
            const char letter = *cursor;
            if (letter == '\n' || letter == '\r' || letter == '\t')
                alt_text += ' ';
            else if (letter == '[' || letter == ']' || letter == '\\')
                alt_text += str_cat('\\', letter);
            else
                alt_text += letter;
        }
        const char* src = attribute(node, "src");
        // Without a usable address, the alternative text takes the picture's place as ordinary
        // text.
        if (!src || trim_spaces(src).empty() || has_script_scheme(src, true))
            return markdown_text_every_mark(collapse_spaces(alt ? alt : ""));
        // A picture held in the address itself is handed to the collector and linked by the name
        // it was stored under. When it was not stored, a comment made from the placement stands in
        // for it. Without a collector the data address is written out like any other.
        if (m_collector != nullptr && is_data_address(src)) {
            const ImagePlacement placement = stage_inline_picture(*m_collector, src);
            if (const auto* stored = std::get_if<placement::Stored>(&placement))
                return image_markdown_link(alt ? alt : "", stored->name);
            return image_omitted_comment(placement);
        }
        return str_cat("![", alt_text, "](", link_destination(src), link_title(attribute(node, "title")), ")");
    }

    std::string inline_code(const GumboNode* node)
    {
        const std::string code = collapse_spaces(raw_text(node));
        if (code.empty())
            return "";
        // The fence is one backtick longer than the longest run in the code, since a run of equal
        // length would close the span: "a``b" is fenced with three.
        const std::string fence(longest_run(code, '`', false) + 1, '`');
        // A backtick at either end would merge with the fence, so a space goes between them;
        // Markdown readers strip one space from both ends. "`x`" is written as "`` `x` ``".
        const bool pad = code.front() == '`' || code.back() == '`';
        return str_cat(fence, pad ? " " : "", code, pad ? " " : "", fence);
    }

    std::string code_block(const GumboNode* node)
    {
        std::string language;
        const GumboVector& children = node->v.element.children;
        // The language is taken from a code element that is the sole child of the pre. Even white
        // space beside it counts as a second child, and the block then has no language.
        if (children.length == 1) {
            const auto* child = static_cast<const GumboNode*>(children.data[0]);
            if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == GUMBO_TAG_CODE)
                if (const char* classes = attribute(child, "class"))
                    language = code_language(classes);
        }
        ++m_in_pre;
        std::string code = raw_text(node);
        --m_in_pre;
        // One newline is written before the closing fence anyway, so keeping the code's own last
        // one would add an empty line to the block.
        if (!code.empty() && code.back() == '\n')
            code.pop_back();
        // At least three backticks, and one more than the longest run that starts a line of code:
        // a line starting with four makes the fence five long.
        const std::string fence(std::max<std::size_t>(3, longest_run(code, '`', true) + 1), '`');
        return str_cat("\n\n", fence, language, "\n", code, "\n", fence, "\n\n");
    }

    // "language-x" among the classes, as far as it is a plain name.
    static std::string code_language(std::string_view classes)
    {
        std::size_t at = classes.find("language-");
        // The prefix must begin a class name: "mylanguage-c" gives no language.
        if (at == std::string_view::npos || (at > 0 && !is_html_space(classes[at - 1])))
            return "";
        std::string name;
        // Skips the nine characters of "language-" and stops at the first character outside the
        // set, so "hljs language-c++ wide" gives "c++" and nothing else reaches the fence line.
        for (char letter : classes.substr(at + 9)) {
            const bool plain = (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z') ||
                               (letter >= '0' && letter <= '9') || letter == '-' || letter == '_' || letter == '+' ||
                               letter == '#' || letter == '.';
            if (!plain)
                break;
            name += letter;
        }
        return name;
    }

    // What collect_rows carries through one table, shared by its head, bodies and foot so that the
    // limits hold for the table as a whole. A table inside a cell gets one of its own.
    struct TableBuild {
        TableRows rows;
        HtmlTableSpans spans; // the columns that cells of rows above still cover
        std::size_t widest = 0; // the most cells of a row so far
        std::string caption;
        bool full = false; // a row was left out: so are the rest
    };

    std::string table(const GumboNode* node, int depth)
    {
        if (is_layout_table(*node))
            return layout_table(node, depth);
        TableBuild table;
        collect_rows(node, depth, table);
        std::string out;
        // The caption goes above the rows as a paragraph of its own, wherever it stood in the
        // table.
        join(out, block(table.caption));
        join(out, block(render_markdown_table(table.rows)));
        return out.empty() ? "" : block(out);
    }

    // A table that lays the page out gives the blocks its caption and cells hold, in order.
    std::string layout_table(const GumboNode* node, int depth)
    {
        std::string out;
        // A cell normally lies three levels below its table: section, row, cell. The depth passed
        // on is the same one collect_rows reaches through a tbody, so both kinds of table meet the
        // recursion limit at the same nesting.
        for (const GumboNode* part : table_parts_in_order(*node))
            join(out, block(depth + 3 < kMaxElementDepth ? convert_children(part, depth + 3) : plain_text(part)));
        return block(std::move(out));
    }

    void collect_rows(const GumboNode* node, int depth, TableBuild& table)
    {
        const GumboVector& children = node->v.element.children;
        for (unsigned child_idx = 0; child_idx < children.length; ++child_idx) {
            const auto* child = static_cast<const GumboNode*>(children.data[child_idx]);
            if (child->type != GUMBO_NODE_ELEMENT)
                continue;
            switch (child->v.element.tag) {
            case GUMBO_TAG_CAPTION:
                table.caption = convert_children(child, depth + 1);
                break;
            case GUMBO_TAG_THEAD: case GUMBO_TAG_TBODY: case GUMBO_TAG_TFOOT:
                if (depth < kMaxElementDepth)
                    collect_rows(child, depth + 1, table);
                break;
            case GUMBO_TAG_TR: {
                if (table.full)
                    break;
                std::vector<std::string> cells;
                // Needed even for a row that turns out to have no cells: it counts down the
                // rowspans from above, and skipping it would shift the cells of later rows.
                table.spans.start_row(cells);
                const GumboVector& row_children = child->v.element.children;
                for (unsigned cell_idx = 0; cell_idx < row_children.length; ++cell_idx) {
                    const auto* cell = static_cast<const GumboNode*>(row_children.data[cell_idx]);
                    if (cell->type != GUMBO_NODE_ELEMENT ||
                        (cell->v.element.tag != GUMBO_TAG_TD && cell->v.element.tag != GUMBO_TAG_TH))
                        continue;
                    // Tested before the cell is converted, so no work goes into content that would
                    // be cut. Reaching the limit exactly is not reported; a further cell is.
                    if (cells.size() >= kMaxTableRowCells) {
                        m_cuts.long_rows = true;
                        break;
                    }
                    // 1000 and 65534 are the largest colspan and rowspan that HTML allows.
                    table.spans.add_cell(cells, depth + 2 < kMaxElementDepth ? convert_children(cell, depth + 2) : plain_text(cell),
                                         html_span_value(attribute(cell, "colspan"), 1000),
                                         html_span_value(attribute(cell, "rowspan"), 65534));
                }
                table.spans.end_row(cells);
                // Spans can carry a row past the limit although the test above passed, as when the
                // last cell covers several columns.
                if (cells.size() > kMaxTableRowCells) {
                    cells.resize(kMaxTableRowCells);
                    m_cuts.long_rows = true;
                }
                if (cells.empty())
                    break;
                const std::size_t widest = std::max(table.widest, cells.size());
                // Counts the table as a full rectangle, so a wide row late in the table weighs on
                // the rows before it: after 99 rows of 10 cells, a row of 12 makes 100 * 12 =
                // 1200. The row that crosses the limit is left out, and full stops the later ones,
                // so the table ends cleanly instead of having gaps.
                if ((table.rows.size() + 1) * widest > kMaxTableCells) {
                    m_cuts.large_tables = true;
                    table.full = true;
                    break;
                }
                table.widest = widest;
                table.rows.push_back(std::move(cells));
                break;
            }
            default:
                break;
            }
        }
    }

    // Every text below `node` (dropped elements left out), as it stands.
    static std::string raw_text(const GumboNode* node)
    {
        std::string out;
        // A stack on the heap instead of recursion, because this also runs on what lies below the
        // depth limit, where the nesting may go on for thousands of levels.
        std::vector<const GumboNode*> pending{node};
        while (!pending.empty()) {
            const GumboNode* current = pending.back();
            pending.pop_back();
            if (current->type == GUMBO_NODE_TEXT || current->type == GUMBO_NODE_WHITESPACE ||
                current->type == GUMBO_NODE_CDATA) {
                out += current->v.text.text;
                continue;
            }
            if (current->type != GUMBO_NODE_ELEMENT || is_dropped(current->v.element.tag))
                continue;
            if (current->v.element.tag == GUMBO_TAG_BR)
                out += '\n';
            const GumboVector& children = current->v.element.children;
            // Pushed last to first, so that the first child is popped next and the text comes out
            // in reading order.
            for (unsigned child_idx = children.length; child_idx > 0; --child_idx)
                pending.push_back(static_cast<const GumboNode*>(children.data[child_idx - 1]));
        }
        return out;
    }

    // The fallback at the depth limit: words survive, while links, emphasis and block breaks do
    // not. A br gives a newline in raw_text, which collapses to a space, so "a<br>b" reads "a b".
    std::string plain_text(const GumboNode* node) const
    {
        if (m_in_pre > 0)
            return raw_text(node);
        return markdown_text_every_mark(collapse_spaces(raw_text(node)));
    }

    int m_in_pre = 0;
    ImageCollector* m_collector; // where pictures given inline go; none keeps them as addresses
    HtmlTableCuts m_cuts;
};

} // namespace

// The result is not trimmed: a page whose text sits in html and body begins and ends with two
// newlines. The tree must stay alive during the call, but the string returned does not refer to
// it.
std::string markdown_of_gumbo_tree(const GumboNode& document, ImageCollector* collector, HtmlTableCuts* cuts)
{
    MarkdownWriter writer(collector);
    std::string markdown = writer.convert_children(&document, 0);
    if (cuts)
        *cuts = writer.cuts();
    return markdown;
}

std::string html_to_markdown(std::string html, ImageCollector* collector, HtmlTableCuts* cuts)
{
    GumboArena arena;
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0; // parse errors are not reported; keeping them only costs memory
    // The arena owns every block of the tree and releases them when it goes.
    const GumboOutput* output = arena.parse(options, html.data(), html.size());
    // On this path cuts is left as the caller set it.
    if (!output)
        return "";
    // The tree's pointers into the text (original tags and spans) are never read or freed: the
    // text can go before the tree is written, and the peak memory is the tree's alone.
    std::string().swap(html);
    return markdown_of_gumbo_tree(*output->document, collector, cuts);
}

} // namespace ostrel::convert

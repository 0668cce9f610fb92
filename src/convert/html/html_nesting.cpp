#include "convert/html/html_nesting.hpp"

#include "util/text_case.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

namespace ostrel::convert {

namespace {

bool is_tag_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_tag_name_char(char c) { return is_tag_letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ':'; }

template <std::size_t N>
bool one_of(std::string_view name, const std::array<std::string_view, N>& names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Void elements and those whose end is implied by what follows them: they never hold a subtree
// that grows with the page.
constexpr std::array<std::string_view, 43> kOpenNothing = {
    "area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "image", "img",
    "input", "keygen", "link", "meta", "param", "source", "track", "wbr", "menuitem",
    "p", "li", "dt", "dd", "option", "optgroup", "tr", "td", "th", "thead", "tbody", "tfoot",
    "caption", "colgroup", "rb", "rt", "rtc", "rp", "html", "head", "body", "!doctype", "isindex"};

// Elements whose text is not markup, up to their own end tag.
constexpr std::array<std::string_view, 9> kRawText = {"script", "style", "textarea", "title", "xmp",
                                                      "iframe", "noembed", "noframes", "plaintext"};

// Elements that close an open one of their own kind.
constexpr std::array<std::string_view, 3> kNoSelfNesting = {"a", "button", "nobr"};

// A heading closes another only when that one is the innermost element ("<h1><a><h1>" nests).
constexpr std::array<std::string_view, 6> kHeadings = {"h1", "h2", "h3", "h4", "h5", "h6"};

// The formatting elements: one closed (by its end tag, or an a or nobr by the next of its kind)
// while a block opened inside it is still open does not close that block. The parser moves the
// block out of it instead, and the block stays open ("<a><div><a><div>..." nests the divs).
constexpr std::array<std::string_view, 14> kFormatting = {"a", "b", "big", "code", "em", "font", "i",
                                                          "nobr", "s", "small", "strike", "strong", "tt", "u"};

// The blocks among the elements this estimate keeps open (the parser's "special" elements).
constexpr auto kBlocks = std::to_array<std::string_view>({
    "address", "applet", "article", "aside", "blockquote", "button", "center", "details", "dir", "div",
    "dl", "fieldset", "figcaption", "figure", "footer", "form", "frameset", "h1", "h2", "h3", "h4", "h5",
    "h6", "header", "hgroup", "listing", "main", "marquee", "menu", "nav", "noscript", "object", "ol",
    "pre", "search", "section", "select", "summary", "table", "template", "ul", "svg", "math", "frame",
    "dialog", "legend", "map", "picture", "ruby", "video"});

struct Tag {
    std::string name; // lower-cased
    bool end = false;
    bool self_closing = false; // ends in "/>"
    std::size_t attributes = 0;
    std::size_t after = 0; // the index after its ">"
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The tag starting at `at` (a "<" followed by a letter, or "</" and a letter).
Tag read_tag(std::string_view html, std::size_t at)
{
    Tag tag;
    std::size_t pos = at + 1;
    if (html[pos] == '/') {
        tag.end = true;
        ++pos;
    }
    while (pos < html.size() && is_tag_name_char(html[pos])) {
        if (tag.name.size() < 32)
            tag.name += ascii_lower(html[pos]);
        ++pos;
    }
    // Up to the ">" that is not inside a quoted attribute value. An attribute begins at a
    // character after a blank (or the name) that is no value: neither "=" nor what follows one.
    char previous = ' ';
    bool after_blank = true;
    while (pos < html.size() && html[pos] != '>') {
        const char c = html[pos];
        if ((c == '"' || c == '\'') && previous == '=') {
            const std::size_t close = html.find(c, pos + 1);
            pos = close == std::string_view::npos ? html.size() : close + 1;
            previous = c;
            after_blank = false;
            continue;
        }
        if (is_space(c)) {
            after_blank = true;
        } else {
            if (after_blank && c != '=' && c != '/' && previous != '=')
                ++tag.attributes;
            after_blank = false;
            previous = c;
        }
        ++pos;
    }
    tag.self_closing = pos < html.size() && previous == '/';
    tag.after = pos < html.size() ? pos + 1 : html.size();
    return tag;
}

// Where the raw text of `name` that starts at `from` ends: at its end tag, or at the end.
std::size_t skip_raw_text(std::string_view html, std::size_t from, std::string_view name)
{
    if (name == "plaintext")
        return html.size();
    for (std::size_t at = html.find("</", from); at != std::string_view::npos; at = html.find("</", at + 2)) {
        std::size_t index = 0;
        while (index < name.size() && at + 2 + index < html.size() && ascii_lower(html[at + 2 + index]) == name[index])
            ++index;
        if (index == name.size() && (at + 2 + index == html.size() || !is_tag_name_char(html[at + 2 + index])))
            return at;
    }
    return html.size();
}

// The stack of open elements, with the places of each name and of the blocks, so that every step
// is constant work on average (a close pops what it closes).
class OpenElements {
public:
    void open(const std::string& name)
    {
        // A form inside an open form is left out by the parser.
        if (name == "form" && is_open(name))
            return;
        if (one_of(name, kNoSelfNesting) && is_open(name))
            close(name);
        if (one_of(name, kHeadings) && !m_stack.empty() && one_of(m_stack.back(), kHeadings))
            close(m_stack.back());
        if (one_of(name, kBlocks))
            m_blocks.push_back(m_stack.size());
        m_places[name].push_back(m_stack.size());
        m_stack.push_back(name);
    }

    // Closes `name` and everything above it, when it is open; a formatting element with a block
    // above it is left open with the block, which errs towards more depth.
    void close(const std::string& name)
    {
        const auto found = m_places.find(name);
        if (found == m_places.end() || found->second.empty())
            return;
        if (one_of(name, kFormatting) && !m_blocks.empty() && m_blocks.back() > found->second.back())
            return;
        const std::size_t place = found->second.back();
        while (m_stack.size() > place) {
            m_places[m_stack.back()].pop_back();
            if (!m_blocks.empty() && m_blocks.back() == m_stack.size() - 1)
                m_blocks.pop_back();
            m_stack.pop_back();
        }
    }

    bool is_open(const std::string& name) const
    {
        const auto found = m_places.find(name);
        return found != m_places.end() && !found->second.empty();
    }

    std::size_t depth() const { return m_stack.size(); }

private:
    std::vector<std::string> m_stack;
    std::unordered_map<std::string, std::vector<std::size_t>> m_places;
    std::vector<std::size_t> m_blocks; // the places of the blocks, lowest first
};

} // namespace

HtmlNesting check_html_nesting(std::string_view html)
{
    OpenElements open;
    std::uint64_t work = 0;
    std::size_t pos = 0;
    for (;;) {
        // The parser's step for each character of text also searches the open elements.
        const std::size_t next = html.find('<', pos);
        work += static_cast<std::uint64_t>(open.depth()) * ((next == std::string_view::npos ? html.size() : next) - pos);
        if (work > kMaxHtmlParseWork)
            return HtmlNesting::TooMuchWork;
        if (next == std::string_view::npos)
            break;
        pos = next;
        if (html.compare(pos, 4, "<!--") == 0) {
            const std::size_t end = html.find("-->", pos + 4);
            pos = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        const bool start = pos + 1 < html.size() && is_tag_letter(html[pos + 1]);
        const bool end = pos + 2 < html.size() && html[pos + 1] == '/' && is_tag_letter(html[pos + 2]);
        if (!start && !end) {
            ++pos;
            continue;
        }
        Tag tag = read_tag(html, pos);
        pos = tag.after;
        if (tag.attributes > kMaxHtmlAttributes)
            return HtmlNesting::TooManyAttributes;
        if (tag.end) {
            open.close(tag.name);
            continue;
        }
        work += open.depth();
        if (work > kMaxHtmlParseWork)
            return HtmlNesting::TooMuchWork;
        if (one_of(tag.name, kRawText)) {
            pos = skip_raw_text(html, pos, tag.name);
            continue;
        }
        if (one_of(tag.name, kOpenNothing))
            continue;
        // "/>" closes an element only in SVG and MathML; on an HTML element the parser ignores it.
        if (tag.self_closing && (open.is_open("svg") || open.is_open("math")))
            continue;
        open.open(tag.name);
        if (open.depth() > kMaxHtmlNesting)
            return HtmlNesting::TooDeep;
    }
    return HtmlNesting::Fine;
}

} // namespace ostrel::convert

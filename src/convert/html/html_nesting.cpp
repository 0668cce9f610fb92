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
constexpr std::array<std::string_view, 10> kNoSelfNesting = {"a", "button", "nobr", "form", "h1",
                                                             "h2", "h3", "h4", "h5", "h6"};

struct Tag {
    std::string name; // lower-cased
    bool end = false;
    bool self_closing = false; // ends in "/>"
    std::size_t after = 0; // the index after its ">"
};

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
    // Up to the ">" that is not inside a quoted attribute value.
    char previous = ' ';
    while (pos < html.size() && html[pos] != '>') {
        const char c = html[pos];
        if ((c == '"' || c == '\'') && previous == '=') {
            const std::size_t close = html.find(c, pos + 1);
            pos = close == std::string_view::npos ? html.size() : close + 1;
            previous = c;
            continue;
        }
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f')
            previous = c;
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

// The stack of open elements, with a count per name, so that every step is constant work on
// average (a close pops what it closes).
class OpenElements {
public:
    void open(const std::string& name)
    {
        if (one_of(name, kNoSelfNesting) && is_open(name))
            close(name);
        m_stack.push_back(name);
        ++m_counts[name];
    }

    // Closes `name` and everything above it, when it is open.
    void close(const std::string& name)
    {
        if (!is_open(name))
            return;
        while (!m_stack.empty()) {
            const bool found = m_stack.back() == name;
            --m_counts[m_stack.back()];
            m_stack.pop_back();
            if (found)
                return;
        }
    }

    bool is_open(const std::string& name) const
    {
        const auto found = m_counts.find(name);
        return found != m_counts.end() && found->second > 0;
    }

    std::size_t depth() const { return m_stack.size(); }

private:
    std::vector<std::string> m_stack;
    std::unordered_map<std::string, std::size_t> m_counts;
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

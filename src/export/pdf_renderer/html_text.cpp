/*
 * Turns HTML into plain text in one pass from left to right. Each turn of the loop in html_to_text
 * deals with an entity, a comment, a tag or a single byte and moves the read position past what it
 * took. Block tags leave line breaks behind without regard to doubles, since tidy_block merges
 * them at the end; inline text skips that step. A comment or quoted value that is never closed
 * runs to the end of its text instead of failing.
 */
#include "export/pdf_renderer/html_text.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

namespace ostrel::pdf {

namespace {

// Works byte by byte, so offsets found in the lowered copy hold in the original; attribute_of and
// the script search rely on this. The lambda takes unsigned char because std::tolower is undefined
// for negative values other than EOF.
std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Zero, surrogates and values past 0x10FFFF become U+FFFD, so the bytes written are valid UTF-8.
// Each byte after the first carries six bits: 0x2014 gives 0xE2 (0x2014 >> 12 is 2), 0x80 (the
// middle six bits are 0) and 0x94 (the low six are 0x14).
void append_utf8(std::string& out, std::uint32_t code_point)
{
    if (code_point == 0 || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF))
        code_point = 0xFFFD;
    if (code_point < 0x80) {
        out.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else if (code_point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    }
}

// Reads the entity at html[at] ("&amp;"); gives the bytes it covers, 0 when it is none we know.
std::size_t read_entity(std::string_view html, std::size_t at, std::string& out)
{
    const auto semicolon = html.find(';', at);
    // A far semicolon belongs to other text. The longest form read below, "&#x" with seven digits,
    // has its semicolon 10 bytes on, within the limit.
    if (semicolon == std::string_view::npos || semicolon - at > 12)
        return 0;
    const std::string_view name = html.substr(at + 1, semicolon - at - 1);
    static constexpr std::array<std::pair<std::string_view, std::uint32_t>, 8> kNamed{{
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}, {"mdash", 0x2014},
        {"ndash", 0x2013},
    }};
    // Names match by exact case: "&AMP;" falls through to 0, and the caller keeps its "&" as text.
    for (const auto& [known, code_point] : kNamed)
        if (name == known) {
            append_utf8(out, code_point);
            return semicolon - at + 1;
        }
    if (name.size() >= 2 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        // Seven digits can't overflow 32 bits: the largest hex value is 0xFFFFFFF. What is still
        // too large, such as "&#1114112;" (0x110000), append_utf8 turns into U+FFFD.
        if (digits.empty() || digits.size() > 7)
            return 0;
        std::uint32_t code_point = 0;
        for (char digit : digits) {
            if (!(hex ? std::isxdigit(static_cast<unsigned char>(digit)) : std::isdigit(static_cast<unsigned char>(digit))))
                return 0;
            code_point = code_point * (hex ? 16 : 10) +
                         static_cast<std::uint32_t>(std::isdigit(static_cast<unsigned char>(digit))
                                                        ? digit - '0'
                                                        : std::tolower(static_cast<unsigned char>(digit)) - 'a' + 10);
        }
        append_utf8(out, code_point);
        return semicolon - at + 1;
    }
    return 0;
}

// Expects a lower-case name. "td" and "th" are not listed: html_to_text parts cells with a space,
// not a line break.
bool is_block_tag(const std::string& name)
{
    static constexpr std::array<std::string_view, 24> kBlocks{
        "p",  "div", "br", "li", "ul", "ol", "tr", "table", "h1", "h2", "h3", "h4", "h5", "h6",
        "pre", "blockquote", "hr", "section", "article", "header", "footer", "figure", "figcaption", "dd"};
    return std::find(kBlocks.begin(), kBlocks.end(), name) != kBlocks.end();
}

// The value of attribute `name` in the tag text `tag` ("img src=x alt='a b'"), entities read.
std::string attribute_of(std::string_view tag, std::string_view name)
{
    const std::string lowered = lower(tag);
    std::size_t at = 0;
    while ((at = lowered.find(name, at)) != std::string::npos) {
        // Keeps "data-alt=x" from answering for "alt": the byte before must be white space. A
        // refused match is stepped over below, or find would return the same place forever.
        const bool starts_word = at > 0 && std::isspace(static_cast<unsigned char>(lowered[at - 1]));
        std::size_t after = at + name.size();
        while (after < lowered.size() && std::isspace(static_cast<unsigned char>(lowered[after])))
            ++after;
        if (!starts_word || after >= lowered.size() || lowered[after] != '=') {
            at += name.size();
            continue;
        }
        ++after;
        while (after < tag.size() && std::isspace(static_cast<unsigned char>(tag[after])))
            ++after;
        std::size_t end = after;
        if (after < tag.size() && (tag[after] == '"' || tag[after] == '\'')) {
            end = tag.find(tag[after], after + 1);
            if (end == std::string_view::npos)
                end = tag.size();
            ++after;
        } else {
            while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])) && tag[end] != '>' &&
                   tag[end] != '/')
                ++end;
        }
        std::string value;
        const std::string_view raw = tag.substr(after, end - after);
        for (std::size_t idx = 0; idx < raw.size(); ++idx) {
            if (raw[idx] == '&')
                if (auto used = read_entity(raw, idx, value)) {
                    // The loop adds one more: for "&amp;" used is 5, so idx moves 4 here and 1
                    // there.
                    idx += used - 1;
                    continue;
                }
            value.push_back(raw[idx]);
        }
        return value;
    }
    return {};
}

// Strips both ends of every line and drops lines left empty. A break is put before a line, and
// only when out already has text, so none leads or trails: "  a \n\n b" gives "a\nb".
std::string tidy_block(const std::string& text)
{
    std::string out;
    bool line_has_text = false;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            // Trailing spaces of a line go.
            while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
                line.pop_back();
            if (line_has_text) {
                if (!out.empty())
                    out.push_back('\n');
                out += line;
            }
            line.clear();
            line_has_text = false;
            continue;
        }
        if (!line_has_text && (c == ' ' || c == '\t'))
            continue;
        line_has_text = true;
        line.push_back(c);
    }
    if (line_has_text) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (!out.empty())
            out.push_back('\n');
        out += line;
    }
    return out;
}

} // namespace

std::string html_to_text(std::string_view html, HtmlContext context)
{
    std::string out;
    std::size_t at = 0;
    while (at < html.size()) {
        const char c = html[at];
        if (c == '&') {
            if (auto used = read_entity(html, at, out)) {
                at += used;
                continue;
            }
            out.push_back(c);
            ++at;
            continue;
        }
        if (c != '<') {
            out.push_back(c);
            ++at;
            continue;
        }
        if (html.substr(at, 4) == "<!--") {
            const auto end = html.find("-->", at + 4);
            at = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        const auto close = html.find('>', at);
        if (close == std::string_view::npos) {
            // Without a '>' the rest stays as it stands, its entities unread.
            out.append(html.substr(at));
            break;
        }
        const std::string_view tag = html.substr(at + 1, close - at - 1);
        // 1 marks a closing tag, which the script and cell checks below test for.
        std::size_t name_start = tag.starts_with('/') ? 1 : 0;
        std::size_t name_end = name_start;
        while (name_end < tag.size() && std::isalnum(static_cast<unsigned char>(tag[name_end])))
            ++name_end;
        const std::string name = lower(tag.substr(name_start, name_end - name_start));
        if (name.empty()) {
            // Not a tag ("a < b"): kept as text.
            out.push_back(c);
            ++at;
            continue;
        }
        at = close + 1;
        // The contents are skipped up to the closing tag, which the next turn drops like other
        // tags. The search runs on lower-cased text, so "</SCRIPT>" ends it too; with no closing
        // tag the rest is dropped.
        if (name_start == 0 && (name == "script" || name == "style")) {
            const auto end = lower(html.substr(at)).find("</" + name);
            at = end == std::string::npos ? html.size() : at + end;
            continue;
        }
        if (name == "img") {
            out += attribute_of(tag, "alt");
            continue;
        }
        // Opening and closing tags both add a break: "<p>a</p><p>b</p>" builds "\na\n\nb\n", which
        // tidy_block makes "a\nb".
        if (name == "br" || (context == HtmlContext::Block && is_block_tag(name)))
            out.push_back('\n');
        else if (context == HtmlContext::Block && (name == "td" || name == "th") && name_start == 1)
            out.push_back(' ');
    }
    return context == HtmlContext::Block ? tidy_block(out) : out;
}

} // namespace ostrel::pdf

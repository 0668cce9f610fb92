#include "export/html_sanitiser.hpp"

#include "util/text_case.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel::exporting {

namespace {

constexpr std::array<std::string_view, 8> kDroppedWithContent = {
    "script", "iframe", "noscript", "noembed", "noframes", "xmp", "title", "plaintext"};

constexpr std::array<std::string_view, 16> kDroppedTags = {
    "frame", "frameset", "object",  "embed",   "applet",        "form",          "base",   "link",
    "meta",  "template", "listing", "portal",  "set",           "animate",       "animatemotion", "animatetransform"};

constexpr std::array<std::string_view, 16> kAddressAttributes = {
    "href",     "xlink:href", "src",  "srcset", "poster",   "background", "action", "formaction",
    "ping",     "cite",       "longdesc", "manifest", "data", "codebase",   "dynsrc", "lowsrc"};

constexpr std::array<std::string_view, 4> kPictureAttributes = {"src", "srcset", "poster", "background"};

// The blocks of text a direction is given to.
constexpr std::array<std::string_view, 16> kTextBlocks = {
    "p", "h1", "h2", "h3", "h4", "h5", "h6", "li", "blockquote", "dt", "dd", "th", "td", "caption", "figcaption", "summary"};

// The schemes an address may have. An allow-list, not a list of the dangerous ones: a scheme this
// list does not know (irc:, a made-up one, an application's handler) may launch a program when
// followed, and a new dangerous scheme must not pass until someone names it here.
constexpr std::array<std::string_view, 5> kAllowedSchemes = {"http", "https", "mailto", "tel", "ftp"};

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool html_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

template <std::size_t N>
bool named_in(const std::array<std::string_view, N>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool valid_markup_name(std::string_view name, bool attribute)
{
    if (name.empty() || !(ascii_letter(name[0]) || (attribute && (name[0] == '_' || name[0] == ':'))))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return ascii_letter(c) || ascii_digit(c) || c == '-' || c == '_' || c == ':' || c == '.';
    });
}

// The text of an attribute value as the browser reads it, as far as a scheme goes: numeric
// character references and the named ones that stand for characters a scheme is made of or
// split by decoded, then every control character and space dropped, letters ascii_lowercased. Any other
// named reference stays as written; it stands for no such character, so the scheme reads the same.
std::string address_as_read(std::string_view value)
{
    std::string decoded;
    for (std::size_t at = 0; at < value.size(); ++at) {
        const char c = value[at];
        if (c != '&') {
            decoded.push_back(c);
            continue;
        }
        std::size_t end = at + 1;
        if (end < value.size() && value[end] == '#') {
            ++end;
            const bool hex = end < value.size() && (value[end] == 'x' || value[end] == 'X');
            if (hex)
                ++end;
            std::uint32_t code = 0;
            std::size_t digits = 0;
            while (end < value.size() &&
                   (ascii_digit(value[end]) || (hex && std::string_view("abcdefABCDEF").find(value[end]) != std::string_view::npos))) {
                const char d = value[end];
                const std::uint32_t digit = ascii_digit(d) ? static_cast<std::uint32_t>(d - '0')
                                                        : static_cast<std::uint32_t>(ascii_lower(d) - 'a' + 10);
                code = std::min<std::uint32_t>(code * (hex ? 16 : 10) + digit, 0x110000);
                ++end;
                ++digits;
            }
            if (digits == 0) {
                decoded.push_back(c);
                continue;
            }
            if (end < value.size() && value[end] == ';')
                ++end;
            // Only ASCII matters to a scheme; anything else stands in as a non-ASCII byte.
            decoded.push_back(code < 0x80 ? static_cast<char>(code) : '\x80');
            at = end - 1;
            continue;
        }
        while (end < value.size() && (ascii_letter(value[end]) || ascii_digit(value[end])))
            ++end;
        const std::string name = ascii_lowercase(value.substr(at + 1, end - at - 1));
        const bool semicolon = end < value.size() && value[end] == ';';
        static constexpr std::array<std::pair<std::string_view, char>, 9> kKnown = {{
            {"amp", '&'}, {"colon", ':'}, {"tab", '\t'}, {"newline", '\n'}, {"sol", '/'}, {"quest", '?'},
            {"num", '#'}, {"period", '.'}, {"plus", '+'}}};
        const auto known = std::find_if(kKnown.begin(), kKnown.end(), [&](const auto& entry) { return entry.first == name; });
        if (known != kKnown.end() && (semicolon || name == "amp")) {
            decoded.push_back(known->second);
            at = semicolon ? end : end - 1;
            continue;
        }
        decoded.push_back(c);
    }
    std::string read;
    for (const char c : decoded)
        if (static_cast<unsigned char>(c) > 0x20 && c != 0x7f)
            read.push_back(ascii_lower(c));
    return read;
}

// The scheme of an address as the browser reads it (address_as_read), or empty for a relative
// address: a scheme is a letter followed by letters, digits, "+", "-" and ".", then a colon.
std::string_view scheme_of(std::string_view read)
{
    const auto colon = read.find(':');
    if (colon == std::string_view::npos || colon == 0 || !ascii_letter(read[0]))
        return {};
    const std::string_view scheme = read.substr(0, colon);
    const bool valid = std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return ascii_letter(c) || ascii_digit(c) || c == '+' || c == '-' || c == '.';
    });
    return valid ? scheme : std::string_view();
}

// True when `value` of an address attribute runs nothing when followed: relative, or of an
// allowed scheme.
bool harmless_address(std::string_view value)
{
    const std::string read = address_as_read(value);
    const std::string_view scheme = scheme_of(read);
    return scheme.empty() || named_in(kAllowedSchemes, scheme);
}

// True when `value` of a picture address loads nothing from elsewhere: relative (a file beside the
// page, which its policy does not load either) or an image's data: URL.
bool picture_address_kept(std::string_view value)
{
    const std::string read = address_as_read(value);
    const std::string_view scheme = scheme_of(read);
    return scheme.empty() || read.starts_with("data:image/");
}

// True when `value` is a picture embedded in the page: a data: URL of an image.
bool embedded_picture(std::string_view value)
{
    return address_as_read(value).starts_with("data:image/");
}

// True when every candidate of the srcset `value` is relative or embedded. A data: URL's own comma
// splits it in two pieces: the one after a "data:" piece is its payload.
bool srcset_kept(std::string_view value)
{
    std::size_t at = 0;
    bool payload_next = false;
    while (at <= value.size()) {
        const auto comma = std::min(value.find(',', at), value.size());
        std::string_view candidate = value.substr(at, comma - at);
        while (!candidate.empty() && html_space(candidate.front()))
            candidate.remove_prefix(1);
        candidate = candidate.substr(0, std::min(candidate.size(), candidate.find_first_of(" \t\n\r\f")));
        if (payload_next)
            payload_next = false;
        else if (embedded_picture(candidate))
            payload_next = true;
        else if (!candidate.empty() && !picture_address_kept(candidate))
            return false;
        at = comma + 1;
    }
    return true;
}

struct Attribute {
    std::string_view name;
    std::optional<std::string_view> value; // as written, character references undecoded
};

struct Tag {
    std::string_view name;
    bool end = false;
    bool self_closing = false;
    std::vector<Attribute> attributes;
    std::size_t length = 0; // bytes from "<" to ">" inclusive
    std::string_view text;  // those bytes
};

// The tag at html[at] ("<" followed by a letter, or "</" and a letter), read as a browser's
// tokeniser reads it; null when it does not end.
std::optional<Tag> read_tag(std::string_view html, std::size_t at)
{
    Tag tag;
    std::size_t pos = at + 1;
    if (html[pos] == '/') {
        tag.end = true;
        ++pos;
    }
    const std::size_t name_start = pos;
    while (pos < html.size() && !html_space(html[pos]) && html[pos] != '/' && html[pos] != '>')
        ++pos;
    tag.name = html.substr(name_start, pos - name_start);
    while (true) {
        while (pos < html.size() && (html_space(html[pos]) || html[pos] == '/')) {
            if (html[pos] == '/' && pos + 1 < html.size() && html[pos + 1] == '>')
                tag.self_closing = true;
            ++pos;
        }
        if (pos >= html.size())
            return std::nullopt;
        if (html[pos] == '>') {
            tag.length = pos + 1 - at;
            tag.text = html.substr(at, tag.length);
            return tag;
        }
        tag.self_closing = false;
        // An attribute's name runs to a space, "/", ">" or "="; a leading "=" belongs to it.
        const std::size_t attribute_start = pos;
        ++pos;
        while (pos < html.size() && !html_space(html[pos]) && html[pos] != '/' && html[pos] != '>' && html[pos] != '=')
            ++pos;
        Attribute attribute{html.substr(attribute_start, pos - attribute_start), std::nullopt};
        std::size_t look = pos;
        while (look < html.size() && html_space(html[look]))
            ++look;
        if (look < html.size() && html[look] == '=') {
            pos = look + 1;
            while (pos < html.size() && html_space(html[pos]))
                ++pos;
            if (pos >= html.size())
                return std::nullopt;
            if (html[pos] == '"' || html[pos] == '\'') {
                const char quote = html[pos];
                const auto close = html.find(quote, pos + 1);
                if (close == std::string_view::npos)
                    return std::nullopt;
                attribute.value = html.substr(pos + 1, close - pos - 1);
                pos = close + 1;
            } else if (html[pos] == '>') {
                attribute.value = std::string_view();
            } else {
                const std::size_t value_start = pos;
                while (pos < html.size() && !html_space(html[pos]) && html[pos] != '>')
                    ++pos;
                attribute.value = html.substr(value_start, pos - value_start);
            }
        }
        tag.attributes.push_back(attribute);
    }
}

// Where the markup declaration, comment or processing instruction at html[at] ends (one past).
std::size_t end_of_comment(std::string_view html, std::size_t at)
{
    if (html.substr(at, 4) == "<!--") {
        // "<!-->" and "<!--->" end at once.
        if (html.substr(at + 4, 1) == ">")
            return at + 5;
        if (html.substr(at + 4, 2) == "->")
            return at + 6;
        for (std::size_t pos = at + 4; pos < html.size(); ++pos) {
            if (html.substr(pos, 3) == "-->")
                return pos + 3;
            if (html.substr(pos, 4) == "--!>")
                return pos + 4;
        }
        return html.size();
    }
    const auto close = html.find('>', at);
    return close == std::string_view::npos ? html.size() : close + 1;
}

// One past the end of the processing instruction ("<?" to "?>"), declaration ("<!" and a letter,
// to ">") or CDATA section ("<![CDATA[" to "]]>") at html[at], as Markdown's raw HTML defines
// their ends, or the end of `html` when it has none; 0 when none begins there. None of them is
// live: the page shows them as the text they are.
std::size_t end_of_inert_construct(std::string_view html, std::size_t at)
{
    const auto through = [&](std::string_view close, std::size_t from) {
        const auto found = html.find(close, from);
        return found == std::string_view::npos ? html.size() : found + close.size();
    };
    if (html.substr(at, 2) == "<?")
        return through("?>", at + 2);
    if (html.substr(at, 9) == "<![CDATA[")
        return through("]]>", at + 9);
    if (html.substr(at, 2) == "<!" && at + 2 < html.size() && ascii_letter(html[at + 2]))
        return through(">", at + 2);
    return 0;
}

// `text` as text of the page: "&", "<" and ">" as character references.
void write_escaped_text(std::string_view text, std::string& out)
{
    for (const char c : text) {
        switch (c) {
        case '&': out.append("&amp;"); break;
        case '<': out.append("&lt;"); break;
        case '>': out.append("&gt;"); break;
        default: out.push_back(c);
        }
    }
}

// One past the end tag of the plain-text element `name` whose content begins at `from`: the first
// "</name" (any case) followed by a space, "/" or ">", to its ">"; the end of `html` when none.
std::size_t end_of_text_element(std::string_view html, std::size_t from, std::string_view name)
{
    if (name == "plaintext")
        return html.size();
    for (std::size_t pos = html.find("</", from); pos != std::string_view::npos; pos = html.find("</", pos + 2)) {
        const std::size_t after = pos + 2 + name.size();
        if (after > html.size() || ascii_lowercase(html.substr(pos + 2, name.size())) != name)
            continue;
        if (after < html.size() && !html_space(html[after]) && html[after] != '/' && html[after] != '>')
            continue;
        const auto close = html.find('>', after);
        return close == std::string_view::npos ? html.size() : close + 1;
    }
    return html.size();
}

bool keeps_attribute(const Attribute& attribute)
{
    const std::string name = ascii_lowercase(attribute.name);
    // A ping would tell a server that a link was followed.
    if (!valid_markup_name(attribute.name, true) || name.starts_with("on") || name == "ping")
        return false;
    if (!named_in(kAddressAttributes, name) || !attribute.value)
        return true;
    // The page loads nothing from anywhere (its policy forbids it): a picture it shows is embedded.
    if (name == "srcset")
        return srcset_kept(*attribute.value);
    if (named_in(kPictureAttributes, name))
        return picture_address_kept(*attribute.value);
    return harmless_address(*attribute.value);
}

// An attribute's value as the document wrote it, inside double quotes: its character references
// already stand for what they mean, so "&" is kept as it is (escaping it would show "&amp;" where
// the document meant "&"), and only what could end the quotes or open a tag is escaped.
void write_attribute_text(std::string_view text, std::string& out)
{
    for (const char c : text) {
        switch (c) {
        case '"': out.append("&quot;"); break;
        case '<': out.append("&lt;"); break;
        case '>': out.append("&gt;"); break;
        default: out.push_back(c);
        }
    }
}

// The address of a picture `tag` shows from elsewhere (a web address), which the page may not
// load; null for an embedded picture, a relative one, one without a source, and a source that is
// no harmless address (that one is dropped like any other).
std::optional<std::string_view> picture_from_elsewhere(const Tag& tag)
{
    for (const auto& attribute : tag.attributes) {
        if (ascii_lowercase(attribute.name) != "src" || !attribute.value || attribute.value->empty())
            continue;
        if (picture_address_kept(*attribute.value) || !harmless_address(*attribute.value))
            return std::nullopt;
        return attribute.value;
    }
    return std::nullopt;
}

// A picture from elsewhere as a link to it: its description, when it has one, then its address.
// Inside a link (a picture that is a link's content) only the text: a link cannot hold another.
void write_picture_link(const Tag& tag, std::string_view address, bool inside_link, std::string& out)
{
    std::string_view description;
    for (const auto& attribute : tag.attributes)
        if (ascii_lowercase(attribute.name) == "alt" && attribute.value)
            description = *attribute.value;
    if (!inside_link) {
        out.append("<a href=\"");
        write_attribute_text(address, out);
        out.append("\">");
    }
    if (!description.empty()) {
        write_attribute_text(description, out);
        out.append(" (");
    }
    write_attribute_text(address, out);
    if (!description.empty())
        out.push_back(')');
    if (!inside_link)
        out.append("</a>");
}

bool names_direction(const Tag& tag)
{
    return std::any_of(tag.attributes.begin(), tag.attributes.end(),
                       [](const Attribute& attribute) { return ascii_lowercase(attribute.name) == "dir"; });
}

constexpr std::string_view kAutoDirection = " dir=\"auto\"";

// `tag` as read or written again; with `auto_direction`, with dir="auto" after its name.
void write_tag(const Tag& tag, bool auto_direction, std::string& out)
{
    // A tag read whole, all of it kept, is written as it came: what the browser reads of it is what
    // was checked, its spacing and quotes as the writer (or the document) chose them.
    if (tag.end ? tag.attributes.empty() : std::all_of(tag.attributes.begin(), tag.attributes.end(), keeps_attribute)) {
        if (!auto_direction) {
            out.append(tag.text);
            return;
        }
        const std::size_t after_name = 1 + tag.name.size();
        out.append(tag.text.substr(0, after_name));
        out.append(kAutoDirection);
        out.append(tag.text.substr(after_name));
        return;
    }
    out.push_back('<');
    if (tag.end) {
        out.push_back('/');
        out.append(tag.name);
        out.push_back('>');
        return;
    }
    out.append(tag.name);
    if (auto_direction)
        out.append(kAutoDirection);
    for (const auto& attribute : tag.attributes) {
        if (!keeps_attribute(attribute))
            continue;
        out.push_back(' ');
        out.append(attribute.name);
        if (!attribute.value)
            continue;
        out.append("=\"");
        write_attribute_text(*attribute.value, out);
        out.push_back('"');
    }
    out.append(tag.self_closing ? " />" : ">");
}

} // namespace

std::string without_active_content(std::string_view html, bool auto_direction)
{
    std::string out;
    out.reserve(html.size());
    // Links open around what is read now, as far as their tags tell.
    int open_links = 0;
    std::size_t at = 0;
    while (at < html.size()) {
        const auto open = html.find('<', at);
        if (open == std::string_view::npos) {
            out.append(html.substr(at));
            break;
        }
        out.append(html.substr(at, open - at));
        at = open;
        const char next = open + 1 < html.size() ? html[open + 1] : '\0';
        if (const std::size_t end = end_of_inert_construct(html, open); end != 0) {
            write_escaped_text(html.substr(open, end - open), out);
            at = end;
            continue;
        }
        if (next == '!' || next == '?' || (next == '/' && !(open + 2 < html.size() && ascii_letter(html[open + 2])))) {
            // Comments go, and so does anything else the browser reads as one ("<!" and no
            // letter, "</" and no letter).
            if (next == '/' && open + 2 >= html.size()) {
                out.append("&lt;/");
                at = html.size();
                continue;
            }
            at = end_of_comment(html, open);
            continue;
        }
        const auto tag = ascii_letter(next) || next == '/' ? read_tag(html, open) : std::nullopt;
        if (!tag || !valid_markup_name(tag->name, false)) {
            out.append("&lt;");
            at = open + 1;
            continue;
        }
        at = open + tag->length;
        const std::string name = ascii_lowercase(tag->name);
        if (name == "textarea" && !tag->end) {
            // Its content is text to the browser up to its end tag: nothing inside it is live, so it
            // stays as written, the end tag with it.
            const std::size_t end = end_of_text_element(html, at, name);
            out.append(html.substr(open, end - open));
            // Unclosed, it would take the rest of the page as its text.
            if (ascii_lowercase(html.substr(at, end - at)).rfind("</textarea") == std::string::npos)
                out.append("</textarea>");
            at = end;
            continue;
        }
        if (named_in(kDroppedWithContent, name)) {
            if (!tag->end)
                at = end_of_text_element(html, at, name);
            continue;
        }
        if (named_in(kDroppedTags, name))
            continue;
        // "<a/>" opens a link too: the slash closes no HTML element but a void one.
        if (name == "a")
            open_links = tag->end ? std::max(0, open_links - 1) : open_links + 1;
        if (name == "img" && !tag->end) {
            if (const auto address = picture_from_elsewhere(*tag)) {
                write_picture_link(*tag, *address, open_links > 0, out);
                continue;
            }
        }
        write_tag(*tag, auto_direction && !tag->end && named_in(kTextBlocks, name) && !names_direction(*tag), out);
    }
    return out;
}

} // namespace ostrel::exporting

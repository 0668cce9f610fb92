/*
 * Finds the character set a page declares and turns the page's bytes into UTF-8.
 * declared_html_charset looks for a byte order mark, then walks the tags at the head of the page,
 * with read_attributes moving its cursor past a tag's attributes, and gives a label. By that label
 * html_text_as_utf8 chooses between checking the bytes as UTF-8 and converting them through ICU.
 * The order of its tests matters, since a UTF-16 label means one thing with a mark and another
 * from a meta.
 */
#include "convert/html/html_charset.hpp"

#include <unicode/ucnv.h>

#include <memory>

#include "util/utf8.hpp"

namespace ostrel::convert {

// The helpers have a namespace of their own: this file is compiled together with its neighbours.
namespace html_charset {

// How far into the page a declaration is looked for.
constexpr std::size_t kPrescanBytes = 1024;

char lower_ascii(char letter) { return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter; }

bool is_space(char letter)
{
    return letter == ' ' || letter == '\t' || letter == '\n' || letter == '\r' || letter == '\f';
}

bool starts_caseless(std::string_view text, std::size_t at, std::string_view lower_prefix)
{
    if (at + lower_prefix.size() > text.size())
        return false;
    for (std::size_t index = 0; index < lower_prefix.size(); ++index)
        if (lower_ascii(text[at + index]) != lower_prefix[index])
            return false;
    return true;
}

std::string lowered_trimmed(std::string_view text)
{
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    std::string out;
    for (const char letter : text)
        out += lower_ascii(letter);
    return out;
}

struct MetaAttributes {
    std::optional<std::string> charset;
    std::optional<std::string> http_equiv;
    std::optional<std::string> content;
};

// The attributes of the tag whose name ends at `at`; `at` is left after its ">" (or at the end).
MetaAttributes read_attributes(std::string_view text, std::size_t& at)
{
    MetaAttributes found;
    while (at < text.size()) {
        // Slashes separate attributes just as blanks do, so a tag written meta/charset=koi8-r
        // still yields the name "charset".
        while (at < text.size() && (is_space(text[at]) || text[at] == '/'))
            ++at;
        // At the end of the text this leaves the cursor one past the size, which the callers'
        // less-than tests allow for.
        if (at >= text.size() || text[at] == '>') {
            ++at;
            break;
        }
        std::string name;
        while (at < text.size() && !is_space(text[at]) && text[at] != '=' && text[at] != '>' && text[at] != '/')
            name += lower_ascii(text[at++]);
        while (at < text.size() && is_space(text[at]))
            ++at;
        std::string value;
        if (at < text.size() && text[at] == '=') {
            ++at;
            while (at < text.size() && is_space(text[at]))
                ++at;
            if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
                const char quote = text[at++];
                while (at < text.size() && text[at] != quote)
                    value += text[at++];
                // Steps over the closing quote. A ">" inside the quotes has become part of the
                // value and has not ended the tag.
                ++at;
            } else {
                while (at < text.size() && !is_space(text[at]) && text[at] != '>')
                    value += text[at++];
            }
        }
        // The first attribute of a name wins, and a repeat is read past without effect. An
        // attribute without "=" counts as present with an empty value.
        if (name == "charset" && !found.charset)
            found.charset = value;
        else if (name == "http-equiv" && !found.http_equiv)
            found.http_equiv = value;
        else if (name == "content" && !found.content)
            found.content = value;
    }
    return found;
}

// The value after "charset=" in a content type ("text/html; charset=windows-1251").
std::optional<std::string> charset_in_content(std::string_view content)
{
    // The word "charset" without "=" after it does not end the search: in "charset;
    // charset=koi8-r" the first hit is passed over and the second gives koi8-r.
    for (std::size_t at = 0; at + 7 <= content.size(); ++at) {
        if (!starts_caseless(content, at, "charset"))
            continue;
        std::size_t cursor = at + 7;
        while (cursor < content.size() && is_space(content[cursor]))
            ++cursor;
        if (cursor >= content.size() || content[cursor] != '=')
            continue;
        ++cursor;
        while (cursor < content.size() && is_space(content[cursor]))
            ++cursor;
        std::string value;
        if (cursor < content.size() && (content[cursor] == '"' || content[cursor] == '\'')) {
            const char quote = content[cursor++];
            while (cursor < content.size() && content[cursor] != quote)
                value += content[cursor++];
        } else {
            while (cursor < content.size() && !is_space(content[cursor]) && content[cursor] != ';')
                value += content[cursor++];
        }
        return value;
    }
    return std::nullopt;
}

// The label must be lower-cased and trimmed. The UTF-16 names belong here because a meta that
// could be read byte by byte as ASCII cannot stand in a UTF-16 page; pages with a UTF-16 mark are
// dealt with before this is asked.
bool names_utf8(std::string_view label)
{
    return label == "utf-8" || label == "utf8" || label == "unicode-1-1-utf-8" || label == "utf-16" ||
           label == "utf-16le" || label == "utf-16be" || label == "x-user-defined";
}

// The converter's name for a label: browsers read the Latin-1 and ASCII labels as windows-1252.
std::string converter_name(const std::string& label)
{
    static constexpr std::string_view kWindows1252[] = {"iso-8859-1", "iso8859-1", "latin1", "l1", "iso_8859-1",
                                                        "iso-ir-100", "cp819", "ibm819", "us-ascii", "ascii",
                                                        "ansi_x3.4-1968", "iso_8859-1:1987", "csisolatin1"};
    for (const std::string_view same : kWindows1252)
        if (label == same)
            return "windows-1252";
    return label;
}

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// `bytes` read in `name` as UTF-8; absent when ICU has no converter of that name.
std::optional<std::string> converted_to_utf8(std::string_view bytes, const std::string& name)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(name.c_str(), &status));
    if (U_FAILURE(status) || !converter)
        return std::nullopt;
    // One source byte gives at most one UTF-16 unit, which is at most three bytes of UTF-8.
    std::string out(bytes.size() * 3 + 4, '\0');
    status = U_ZERO_ERROR;
    // The result is the number of bytes written, which then cuts the buffer to size. A warning
    // status passes, as U_FAILURE holds only for errors.
    const int32_t length = ucnv_toAlgorithmic(UCNV_UTF8, converter.get(), out.data(), static_cast<int32_t>(out.size()),
                                              bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status))
        return std::nullopt;
    out.resize(static_cast<std::size_t>(length));
    return out;
}

Result<HtmlText> as_utf8(std::string bytes)
{
    if (!utf8::is_valid(bytes))
        return fail("stream did not contain valid UTF-8");
    return HtmlText{std::move(bytes)};
}

} // namespace html_charset

std::optional<std::string> declared_html_charset(std::string_view bytes)
{
    using namespace html_charset;
    // A mark outranks whatever a meta says, so the marks are tested before a tag is read.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return "utf-8";
    if (bytes.starts_with("\xFF\xFE"))
        return "utf-16le";
    if (bytes.starts_with("\xFE\xFF"))
        return "utf-16be";
    // A page shorter than this is taken whole. A tag cut off at byte 1,024 is read as though the
    // page ended there.
    const std::string_view head = bytes.substr(0, kPrescanBytes);
    std::size_t at = 0;
    while (at < head.size()) {
        // Comments are skipped whole, so that a meta inside one does not count; a comment still
        // open at the end of the head ends the search.
        if (head.compare(at, 4, "<!--") == 0) {
            const std::size_t end = head.find("-->", at + 4);
            if (end == std::string_view::npos)
                return std::nullopt;
            at = end + 3;
        } else if (starts_caseless(head, at, "<meta") && at + 5 < head.size() &&
                   (is_space(head[at + 5]) || head[at + 5] == '/')) {
            // The character after the name is known to be a blank or a slash, so a longer name
            // such as "metadata" goes to the branch for other tags.
            at += 5;
            const MetaAttributes meta = read_attributes(head, at);
            if (meta.charset)
                return lowered_trimmed(*meta.charset);
            // The content counts only together with its http-equiv, in whichever order the two
            // stand. When it names no character set, the walk goes on to the next tag.
            if (meta.http_equiv && lowered_trimmed(*meta.http_equiv) == "content-type" && meta.content)
                if (const auto charset = charset_in_content(*meta.content))
                    return lowered_trimmed(*charset);
        } else if (head[at] == '<' && at + 1 < head.size() &&
                   (head[at + 1] == '/' || head[at + 1] == '!' || head[at + 1] == '?' ||
                    (lower_ascii(head[at + 1]) >= 'a' && lower_ascii(head[at + 1]) <= 'z'))) {
            // Another tag: its attributes may hold a ">" in quotes, so they are read past whole.
            at += 2;
            while (at < head.size() && !is_space(head[at]) && head[at] != '>')
                ++at;
            read_attributes(head, at);
        } else {
            ++at;
        }
    }
    return std::nullopt;
}

Result<HtmlText> html_text_as_utf8(std::string bytes)
{
    using namespace html_charset;
    // The label has to be taken before the mark is erased, as the mark may be the only
    // declaration.
    const std::optional<std::string> label = declared_html_charset(bytes);
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.erase(0, 3); // the mark says how to read the page; it is no part of its text
    // Only a page without a declaration gets this guess, and with it the flag that raises the
    // warning in convert_html. The byte E9 followed by a blank, for instance, is not valid UTF-8
    // and is read as é.
    if (!label && !utf8::is_valid(bytes))
        if (auto text = converted_to_utf8(bytes, "windows-1252"))
            return HtmlText{std::move(*text), true};
    if (!label || *label == "utf-8")
        return as_utf8(std::move(bytes));
    // The mark is tested again because the same label can come from a meta, and such a page goes
    // on to names_utf8 below. The two bytes of the mark are left out of the conversion.
    if (*label == "utf-16le" && bytes.starts_with("\xFF\xFE"))
        return HtmlText{converted_to_utf8(std::string_view(bytes).substr(2), "UTF-16LE").value_or(std::string())};
    if (*label == "utf-16be" && bytes.starts_with("\xFE\xFF"))
        return HtmlText{converted_to_utf8(std::string_view(bytes).substr(2), "UTF-16BE").value_or(std::string())};
    if (names_utf8(*label))
        return as_utf8(std::move(bytes));
    if (auto text = converted_to_utf8(bytes, converter_name(*label)))
        return HtmlText{std::move(*text)};
    return as_utf8(std::move(bytes)); // a label no converter knows: read as UTF-8, as without one
}

} // namespace ostrel::convert

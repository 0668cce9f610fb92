/*
 * Splits a link into parts: the scheme comes off the front, then the fragment and the query off
 * the end, and what remains is an authority with a path, or a path alone. Each part is
 * percent-encoded separately with its own set; "%" is in none of them, so escapes already present
 * stay as they are. Parsing works on a cleaned copy of the input, and the result owns its strings.
 */
#include "deeplink/link_url.hpp"

#include <charconv>

namespace ostrel::deeplink {

namespace {

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// The C0 control percent-encode set: C0 controls and every byte above 0x7E.
bool in_c0_control_set(unsigned char c) { return c < 0x20 || c > 0x7E; }

bool in_fragment_set(unsigned char c)
{
    // "#" is left out because a fragment may hold it: "x:a#b#c" has the fragment "b#c".
    return in_c0_control_set(c) || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
}

bool in_query_set(unsigned char c)
{
    return in_c0_control_set(c) || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
}

// parse_link_url cuts at the first "#" and then at the first "?" before it encodes, so those two
// entries of the query and path sets meet nothing to encode there.
bool in_path_set(unsigned char c) { return in_query_set(c) || c == '?' || c == '`' || c == '{' || c == '}'; }

template <class InSet>
std::string percent_encode(std::string_view text, InSet in_set)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Where char is signed, a byte above 0x7F would be negative and index outside kHex; as
        // unsigned, 0xE9 gives 14 and 9, hence "%E9".
        const auto byte = static_cast<unsigned char>(c);
        if (in_set(byte)) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

// The forbidden host code points of an opaque host ("%" is allowed there).
bool is_forbidden_host_char(char c)
{
    switch (c) {
    case '\0': case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':': case '<':
    case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
        return true;
    default:
        return false;
    }
}

// The text with leading and trailing C0 controls and spaces removed, and every tab and line break
// taken out.
std::string cleaned_input(std::string_view text)
{
    // Without the cast, bytes above 0x7F could compare as negative and be stripped along with the
    // controls.
    auto is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && is_c0_or_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_c0_or_space(text.back()))
        text.remove_suffix(1);
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\t' && c != '\n' && c != '\r')
            out += c;
    return out;
}

Result<void> read_authority(std::string_view authority, LinkUrl& url)
{
    // User information is read past (an ostrel link has no use for it).
    if (auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    // The last "@" marks the start of the host, so "a@b@host" gives "host". The port is looked for
    // only after this, since user information may hold a ":" too.
    std::string_view host = authority;
    if (auto colon = authority.find(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        const std::string_view port = authority.substr(colon + 1);
        // A colon with nothing after it is accepted and leaves the port unset.
        if (!port.empty()) {
            unsigned value = 0;
            auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
            // from_chars stops at the first character that is no digit, so the end has to be
            // checked as well: "80x" reads 80 but is refused, as is 65536.
            if (error != std::errc() || end != port.data() + port.size() || value > 65535)
                return fail("invalid port number");
            url.port = static_cast<std::uint16_t>(value);
        }
    }
    if (host.empty() && url.port)
        return fail("empty host");
    for (char c : host)
        if (is_forbidden_host_char(c))
            return fail("invalid domain character");
    url.host = percent_encode(host, in_c0_control_set);
    return ok();
}

} // namespace

Result<LinkUrl> parse_link_url(std::string_view text)
{
    // `rest` and every view cut from it point into this string, so it must live until the parts
    // have been copied out.
    const std::string input = cleaned_input(text);
    std::string_view rest(input);

    // The scheme: an ASCII letter, then letters, digits, "+", "-" and ".", up to the first ":".
    std::size_t colon = 0;
    if (rest.empty() || !is_ascii_alpha(rest.front()))
        return fail("relative URL without a base");
    while (colon < rest.size() && rest[colon] != ':') {
        const char c = rest[colon];
        if (!is_ascii_alpha(c) && !is_ascii_digit(c) && c != '+' && c != '-' && c != '.')
            return fail("relative URL without a base");
        ++colon;
    }
    // Text made only of scheme characters, such as "import", has no ":" and ends here.
    if (colon == rest.size())
        return fail("relative URL without a base");
    LinkUrl url;
    for (char c : rest.substr(0, colon))
        url.scheme += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    rest.remove_prefix(colon + 1);

    // The fragment goes first, because a "?" after "#" belongs to it: "ostrel:import#a?b" has the
    // fragment "a?b" and no query. A bare "#" at the end gives an empty fragment, not a missing
    // one.
    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        url.fragment = percent_encode(rest.substr(hash + 1), in_fragment_set);
        rest = rest.substr(0, hash);
    }
    if (auto question = rest.find('?'); question != std::string_view::npos) {
        url.query = percent_encode(rest.substr(question + 1), in_query_set);
        rest = rest.substr(0, question);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        OSTREL_TRY_VOID(read_authority(rest.substr(0, slash), url));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        url.path = percent_encode(rest, in_path_set);
    } else {
        // An opaque path ("ostrel:import"), or a path without a host ("ostrel:/import").
        url.path = percent_encode(rest, rest.starts_with('/') ? in_path_set : in_c0_control_set);
    }
    return url;
}

} // namespace ostrel::deeplink

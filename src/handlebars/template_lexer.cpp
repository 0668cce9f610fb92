/*
 * Turns template text into a flat list of tokens in one pass from left to right. A small state
 * machine drives it: plain text, an escaped tag and the inside of a tag have separate readers,
 * each of which reads on from m_pos and decides which state comes next. Inside a tag the tests run
 * in a fixed order and the first match wins, so a longer form must be tried before a shorter one
 * that it begins with. The functions after the unnamed namespace can be called from other sources,
 * among them the one that turns a byte offset into the line and column of error messages.
 */
#include "handlebars/template_lexer.hpp"

#include "handlebars/template_syntax.hpp"
#include "util/str_cat.hpp"

namespace ostrel::handlebars {

namespace {

// The bounds test comes first because substr throws when pos lies past the end. A pos equal to the
// size is allowed and matches only an empty prefix.
bool starts_with_at(std::string_view text, std::size_t pos, std::string_view prefix)
{
    return pos <= text.size() && text.substr(pos).starts_with(prefix);
}

// Characters that end an id: JavaScript white space and !"#%&'()*+,./;<=>@[\]^`{|}~.
bool is_id_char(std::string_view text, std::size_t pos)
{
    // pos must lie inside the text, since text[pos] is read below without a test. White space of
    // several bytes is caught here, as the list holds ASCII characters only.
    if (js_space_at(text, pos) > 0)
        return false;
    static constexpr std::string_view k_excluded = "!\"#%&'()*+,./;<=>@[\\]^`{|}~";
    return k_excluded.find(text[pos]) == std::string_view::npos;
}

// The lookahead of ids: = ~ } white space / . ) |
bool id_follows(std::string_view text, std::size_t pos)
{
    // The end of the text does not count as a follower, so the name in `{{foo` is refused as an id
    // and lex_mustache can report an unclosed tag.
    if (pos >= text.size())
        return false;
    if (js_space_at(text, pos) > 0)
        return true;
    return std::string_view("=~}/.)|").find(text[pos]) != std::string_view::npos;
}

// The lookahead of literals: ~ } white space )
bool literal_follows(std::string_view text, std::size_t pos)
{
    // Narrower than the followers of an id: `=`, `.` and `/` are absent, so in `true=1` the word
    // is a hash key and in `12.a` the `12` is an id.
    if (pos >= text.size())
        return false;
    if (js_space_at(text, pos) > 0)
        return true;
    return std::string_view("~})").find(text[pos]) != std::string_view::npos;
}

bool is_word_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::size_t skip_js_space(std::string_view text, std::size_t pos)
{
    while (pos < text.size()) {
        auto width = js_space_at(text, pos);
        if (width == 0)
            break;
        pos += width;
    }
    return pos;
}

// A quoted literal's length from its opening quote, or 0 when it is not closed.
std::size_t quoted_length(std::string_view text, std::size_t pos, char quote)
{
    for (auto at = pos + 1; at < text.size(); ++at) {
        // A backslash matters only directly before the quote, and then both characters are passed
        // over. Others are ordinary text, so `\n` stays two characters.
        if (text[at] == '\\' && at + 1 < text.size() && text[at + 1] == quote)
            ++at;
        else if (text[at] == quote)
            return at + 1 - pos;
    }
    // A found length counts both quotes, so an empty literal gives 2 and cannot be mistaken for
    // this 0.
    return 0;
}

// Works from left to right and does not look again at what it has put in, so a replacement cannot
// form a new match. `from` must not be empty: pos would stop advancing and the loop would not end.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to)
{
    std::string out;
    std::size_t pos = 0;
    while (true) {
        auto found = text.find(from, pos);
        if (found == std::string_view::npos)
            break;
        out.append(text.substr(pos, found - pos)).append(to);
        pos = found + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

// Good for one run, because run() moves the token list out. The text is only viewed, while each
// token holds its own copies.
class Lexer {
public:
    explicit Lexer(std::string_view text) : m_text(text) {}

    Result<std::vector<Token>> run()
    {
        // For `a{{b}}` this passes through lex_initial once for `a`, then through lex_mustache
        // three times for `{{`, `b` and `}}`, the last of which sets Initial again.
        while (m_pos < m_text.size()) {
            switch (m_state) {
            case State::Initial: lex_initial(); break;
            case State::Escaped: lex_escaped(); break;
            case State::Mustache: OSTREL_TRY_VOID(lex_mustache()); break;
            }
        }
        // m_pos equals the size here, so End is empty and points just past the text. The parser's
        // peek needs this token: the list must not be empty.
        push(TokenKind::End, m_pos, 0);
        return std::move(m_tokens);
    }

private:
    enum class State { Initial, Escaped, Mustache };

    void push(TokenKind kind, std::size_t offset, std::size_t length, std::string value = {})
    {
        m_tokens.push_back({kind, std::string(m_text.substr(offset, length)), std::move(value), offset});
    }

    // Text up to the next "{{"; a backslash right before it escapes the tag, two write one.
    void lex_initial()
    {
        auto open = m_text.find("{{", m_pos);
        if (open == std::string_view::npos) {
            push(TokenKind::Content, m_pos, m_text.size() - m_pos, std::string(m_text.substr(m_pos)));
            m_pos = m_text.size();
            return;
        }
        std::string content(m_text.substr(m_pos, open - m_pos));
        // Two backslashes are tested first because the test for one would match them as well.
        // `a\\{{x}}` gives the text `a\` and then a tag; `a\{{x}}` gives `a` and then literal text
        // that starts at `{{x}}`.
        if (content.ends_with("\\\\")) {
            content.pop_back();
            m_state = State::Mustache;
        } else if (content.ends_with("\\")) {
            content.pop_back();
            m_state = State::Escaped;
        } else {
            m_state = State::Mustache;
        }
        if (!content.empty())
            m_tokens.push_back({TokenKind::Content, content, content, m_pos});
        m_pos = open;
    }

    // An escaped tag: its braces and the text after them, up to the next tag of any form.
    void lex_escaped()
    {
        auto end = m_pos + 2;
        // Stops before the backslashes of a following tag and leaves them to lex_initial. In
        // `\{{a}}-\{{b}}` the first text is `{{a}}-`, and the second tag is still seen as escaped.
        while (end < m_text.size() && !starts_with_at(m_text, end, "{{") && !starts_with_at(m_text, end, "\\{{") &&
               !starts_with_at(m_text, end, "\\\\{{"))
            ++end;
        push(TokenKind::Content, m_pos, end - m_pos, std::string(m_text.substr(m_pos, end - m_pos)));
        m_pos = end;
        m_state = State::Initial;
    }

    Result<void> lex_mustache()
    {
        m_pos = skip_js_space(m_text, m_pos);
        // Only white space was left. No token is added, run() ends its loop, and the parser meets
        // End where it wanted closing braces.
        if (m_pos >= m_text.size())
            return ok();
        auto start = m_pos;
        char c = m_text[m_pos];
        if (starts_with_at(m_text, m_pos, "{{"))
            return lex_open();
        if (c == '(')
            return take(TokenKind::OpenSexpr, 1);
        if (c == ')')
            return take(TokenKind::CloseSexpr, 1);
        // Four braces are tried before three and three before two, as each shorter form begins the
        // longer one.
        if (starts_with_at(m_text, m_pos, "}}}}"))
            return take(TokenKind::CloseRaw, 4);
        if (c == '=')
            return take(TokenKind::Equals, 1);
        if (starts_with_at(m_text, m_pos, ".."))
            return take(TokenKind::Id, 2, "..");
        // A single dot is an id when something that can end an id follows, as in `{{.}}` or `./a`.
        // In `a.b` a letter follows, so the dot becomes a separator.
        if (c == '.' && id_follows(m_text, m_pos + 1))
            return take(TokenKind::Id, 1, ".");
        if (c == '.' || c == '/')
            return take(TokenKind::Sep, 1, std::string(1, c));
        if (starts_with_at(m_text, m_pos, "}}}") || starts_with_at(m_text, m_pos, "}~}}")) {
            m_state = State::Initial;
            return take(TokenKind::CloseUnescaped, m_text[m_pos + 1] == '~' ? 4 : 3);
        }
        if (starts_with_at(m_text, m_pos, "}}") || starts_with_at(m_text, m_pos, "~}}")) {
            m_state = State::Initial;
            return take(TokenKind::Close, c == '~' ? 3 : 2);
        }
        if (c == '"' || c == '\'') {
            auto length = quoted_length(m_text, m_pos, c);
            // An unclosed quote falls through to the error at the end, since none of the later
            // tests accepts a quote character.
            if (length > 0) {
                auto inner = m_text.substr(m_pos + 1, length - 2);
                std::string escaped_quote = {'\\', c};
                return take(TokenKind::String, length, replace_all(inner, escaped_quote, std::string(1, c)));
            }
        }
        if (c == '@')
            return take(TokenKind::Data, 1);
        for (auto [word, kind] : {std::pair{std::string_view("true"), TokenKind::Boolean},
                                  std::pair{std::string_view("false"), TokenKind::Boolean},
                                  std::pair{std::string_view("undefined"), TokenKind::Undefined},
                                  std::pair{std::string_view("null"), TokenKind::Null}}) {
            if (starts_with_at(m_text, m_pos, word) && literal_follows(m_text, m_pos + word.size()))
                return take(kind, word.size(), std::string(word));
        }
        // Stands before the id test because digits and `-` are id characters too.
        if (auto length = number_length(); length > 0)
            return take(TokenKind::Number, length, std::string(m_text.substr(m_pos, length)));
        if (starts_with_at(m_text, m_pos, "as")) {
            auto after = skip_js_space(m_text, m_pos + 2);
            // White space and a bar are both required, so a value named `as` or `asset` still
            // becomes an id.
            if (after > m_pos + 2 && after < m_text.size() && m_text[after] == '|')
                return take(TokenKind::OpenBlockParams, after + 1 - m_pos);
        }
        if (c == '|')
            return take(TokenKind::CloseBlockParams, 1);
        auto end = m_pos;
        while (end < m_text.size() && is_id_char(m_text, end))
            end += utf8_width(end);
        if (end > m_pos && id_follows(m_text, end))
            return take(TokenKind::Id, end - m_pos, std::string(m_text.substr(m_pos, end - m_pos)));
        // Reached when a name or number runs up to the end of the text. The message names the
        // place where the tag began, not where the text stopped.
        if (end == m_text.size())
            return fail("unclosed tag ", describe_place(m_text, m_tag_start));
        if (c == '[') {
            // `[a\]b]` becomes a token with the text `[a]b]` and the value `a]b`. The brackets
            // kept in the text let the parser tell `[this]`, a plain key, from the keyword `this`.
            for (auto at = m_pos + 1; at < m_text.size(); ++at) {
                if (m_text[at] == '\\' && at + 1 < m_text.size() && m_text[at + 1] == ']')
                    ++at;
                else if (m_text[at] == ']') {
                    auto written = replace_all(replace_all(m_text.substr(m_pos, at + 1 - m_pos), "\\]", "]"), "\\\\", "\\");
                    m_tokens.push_back({TokenKind::Id, written, written.substr(1, written.size() - 2), m_pos});
                    m_pos = at + 1;
                    return ok();
                }
            }
        }
        // An id with a follower that is not allowed also ends here: `foo(` is reported at its `f`.
        return fail("unexpected \"", m_text.substr(start, utf8_width(start)), "\" ", describe_place(m_text, start));
    }

    // A tag's opening braces with the character that says what kind of tag it is.
    Result<void> lex_open()
    {
        m_tag_start = m_pos;
        auto at = m_pos + 2;
        if (starts_with_at(m_text, at, "{{"))
            return fail("raw blocks are not supported ", describe_place(m_text, m_pos));
        if (starts_with_at(m_text, at, "~"))
            ++at;
        auto rest = m_text.substr(at);
        // Lengths are given from `at`, but a token is measured from m_pos, so a `~` is counted in:
        // `{{~#` is 4 long, and the parser finds the `~` at index 2.
        auto through = [&](std::size_t length) { return at + length - m_pos; };
        if (rest.starts_with(">"))
            return take(TokenKind::OpenPartial, through(1));
        if (rest.starts_with("#>"))
            return take(TokenKind::OpenPartialBlock, through(2));
        if (rest.starts_with("#*"))
            return take(TokenKind::Decorator, through(2));
        if (rest.starts_with("#"))
            return take(TokenKind::OpenBlock, through(1));
        if (rest.starts_with("/"))
            return take(TokenKind::OpenEndBlock, through(1));
        if (rest.starts_with("^")) {
            if (auto close = close_after(at + 1))
                return take_whole_tag(TokenKind::Inverse, close - m_pos);
        }
        auto word = skip_js_space(m_text, at);
        if (starts_with_at(m_text, word, "else") && (word + 4 >= m_text.size() || !is_word_char(m_text[word + 4]))) {
            if (auto close = close_after(word + 4))
                return take_whole_tag(TokenKind::Inverse, close - m_pos);
        }
        if (rest.starts_with("^"))
            return take(TokenKind::OpenInverse, through(1));
        // More than closing braces follows the word, as in `{{else if x}}`. The token ends after
        // `else`, so `if x` is then read like the call of any block.
        if (starts_with_at(m_text, word, "else") && (word + 4 >= m_text.size() || !is_word_char(m_text[word + 4])))
            return take(TokenKind::OpenInverseChain, word + 4 - m_pos);
        if (rest.starts_with("{"))
            return take(TokenKind::OpenUnescaped, through(1));
        if (rest.starts_with("&"))
            return take(TokenKind::Open, through(1));
        if (rest.starts_with("!--")) {
            // The search starts at the tag itself, so the opening dashes may also be the closing
            // ones: `{{!--}}` is a whole comment. A `}}` without dashes before it does not end
            // this form.
            for (auto dash = m_pos; dash + 1 < m_text.size(); ++dash) {
                if (!starts_with_at(m_text, dash, "--"))
                    continue;
                if (starts_with_at(m_text, dash + 2, "}}"))
                    return take_comment(dash + 4 - m_pos);
                if (starts_with_at(m_text, dash + 2, "~}}"))
                    return take_comment(dash + 5 - m_pos);
            }
            return fail("unclosed comment ", describe_place(m_text, m_pos));
        }
        if (rest.starts_with("!")) {
            auto close = m_text.find("}}", at + 1);
            if (close == std::string_view::npos)
                return fail("unclosed comment ", describe_place(m_text, m_pos));
            return take_comment(close + 2 - m_pos);
        }
        if (rest.starts_with("*"))
            return take(TokenKind::Decorator, through(1));
        return take(TokenKind::Open, through(0));
    }

    // The end of "\s*~?}}" from `pos`, or 0.
    std::size_t close_after(std::size_t pos) const
    {
        pos = skip_js_space(m_text, pos);
        if (starts_with_at(m_text, pos, "~"))
            ++pos;
        // An offset after closing braces is at least 2, which leaves 0 free to mean no match.
        return starts_with_at(m_text, pos, "}}") ? pos + 2 : 0;
    }

    Result<void> take_comment(std::size_t length) { return take_whole_tag(TokenKind::Comment, length); }

    // A tag that ends with its own closing braces, after which text follows again.
    Result<void> take_whole_tag(TokenKind kind, std::size_t length)
    {
        push(kind, m_pos, length);
        m_pos += length;
        // No Close token follows such a tag, so the return to plain text has to happen here.
        m_state = State::Initial;
        return ok();
    }

    Result<void> take(TokenKind kind, std::size_t length, std::string value = {})
    {
        push(kind, m_pos, length, std::move(value));
        m_pos += length;
        return ok();
    }

    // -?[0-9]+(\.[0-9]+)? followed by a literal's lookahead.
    std::size_t number_length() const
    {
        auto at = m_pos;
        if (at < m_text.size() && m_text[at] == '-')
            ++at;
        auto digits = at;
        while (at < m_text.size() && m_text[at] >= '0' && m_text[at] <= '9')
            ++at;
        if (at == digits)
            return 0;
        // When the fraction lacks its lookahead, the integer alone is tested: in `1.5x` the dot
        // after `1` fails that test too, and the result is 0.
        if (at + 1 < m_text.size() && m_text[at] == '.' && m_text[at + 1] >= '0' && m_text[at + 1] <= '9') {
            auto fraction = at + 1;
            while (fraction < m_text.size() && m_text[fraction] >= '0' && m_text[fraction] <= '9')
                ++fraction;
            if (literal_follows(m_text, fraction))
                return fraction - m_pos;
        }
        return literal_follows(m_text, at) ? at - m_pos : 0;
    }

    std::size_t utf8_width(std::size_t pos) const
    {
        auto lead = static_cast<unsigned char>(m_text[pos]);
        // A stray continuation byte counts as one, so malformed text still moves forward. The min
        // below keeps a character cut off by the end from reaching past it.
        std::size_t width = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        return std::min(width, m_text.size() - pos);
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::size_t m_tag_start = 0;
    State m_state = State::Initial;
    std::vector<Token> m_tokens;
};

} // namespace

std::size_t js_space_at(std::string_view text, std::size_t pos)
{
    if (pos >= text.size())
        return 0;
    // Bytes past the end read as 0, which fits none of the patterns below, so a sequence cut short
    // is not white space.
    auto byte = [&](std::size_t i) { return pos + i < text.size() ? static_cast<unsigned char>(text[pos + i]) : 0; };
    unsigned char lead = byte(0);
    if (lead == ' ' || (lead >= 0x09 && lead <= 0x0D))
        return 1;
    if (lead == 0xC2 && byte(1) == 0xA0) // U+00A0
        return 2;
    if (lead == 0xE1 && byte(1) == 0x9A && byte(2) == 0x80) // U+1680
        return 3;
    if (lead == 0xE2 && byte(1) == 0x80 && ((byte(2) >= 0x80 && byte(2) <= 0x8A) || byte(2) == 0xA8 || byte(2) == 0xA9 || byte(2) == 0xAF))
        return 3; // U+2000-200A, U+2028, U+2029, U+202F
    if (lead == 0xE2 && byte(1) == 0x81 && byte(2) == 0x9F) // U+205F
        return 3;
    if (lead == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80) // U+3000
        return 3;
    if (lead == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) // U+FEFF
        return 3;
    return 0;
}

Result<std::vector<Token>> lex_template(std::string_view text)
{
    return Lexer(text).run();
}

// Offsets count from 0, lines and columns from 1. The character at `offset` itself is not counted.
std::string describe_place(std::string_view text, std::size_t offset)
{
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t at = 0; at < offset && at < text.size(); ++at) {
        auto byte = static_cast<unsigned char>(text[at]);
        if (byte == '\n') {
            ++line;
            column = 1;
        } else if ((byte & 0xC0) != 0x80) {
            // Continuation bytes are skipped, so columns count characters: in `é{{x` the tag
            // starts at byte 2 and is reported as column 2, not 3.
            ++column;
        }
    }
    return str_cat("at line ", line, " column ", column);
}

} // namespace ostrel::handlebars

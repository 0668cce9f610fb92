#include "convert/markdown_text_escape.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace ostrel::convert {

// The helpers have a namespace of their own: this file is compiled together with its neighbours.
namespace text_escape {

bool is_blank(char letter)
{
    return letter == ' ' || letter == '\t' || letter == '\n' || letter == '\r' || letter == '\f' || letter == '\v';
}

bool is_alnum(char letter)
{
    return (letter >= '0' && letter <= '9') || (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z');
}

bool is_hex_digit(char letter)
{
    return (letter >= '0' && letter <= '9') || (letter >= 'a' && letter <= 'f') || (letter >= 'A' && letter <= 'F');
}

bool is_ascii_punctuation(char letter)
{
    return (letter >= '!' && letter <= '/') || (letter >= ':' && letter <= '@') || (letter >= '[' && letter <= '`') ||
           (letter >= '{' && letter <= '~');
}

// The text's piece `text` with what follows it: the character at `at`, or `after` past the end.
struct Neighbours {
    std::string_view text;
    char after;

    char at(std::size_t index) const { return index < text.size() ? text[index] : after; }
    // A blank, a line's end, or (past the end) a neighbour that is not known to be something else.
    bool blank_or_end(std::size_t index) const
    {
        const char letter = at(index);
        return is_blank(letter) || (index >= text.size() && letter == kUnknownNeighbour);
    }
};

// Whether the line from `start` holds only `mark` and blanks, the mark `least` times or more
// (a setext underline or a thematic break).
bool line_of(const Neighbours& around, std::size_t start, char mark, std::size_t least)
{
    std::size_t marks = 0;
    std::size_t index = start;
    for (; index < around.text.size() && around.text[index] != '\n'; ++index) {
        if (around.text[index] == mark)
            ++marks;
        else if (around.text[index] != ' ' && around.text[index] != '\t')
            return false;
    }
    if (index == around.text.size() && !is_blank(around.after))
        return false;
    return marks >= least;
}

// Markup that only counts at a line's start: the backslash goes before `text[index]`, or (for a
// numbered item's "1." or "1)") before the mark after the digits, whose index is given.
std::size_t line_start_escape(const Neighbours& around, std::size_t index)
{
    constexpr std::size_t kNone = std::string_view::npos;
    const std::string_view text = around.text;
    const char letter = text[index];
    switch (letter) {
    case '>': case '|': case '$':
        return index;
    case '#': {
        std::size_t hashes = 0;
        while (index + hashes < text.size() && text[index + hashes] == '#')
            ++hashes;
        return hashes <= 6 && around.blank_or_end(index + hashes) ? index : kNone;
    }
    case '-': case '+': case '*':
        if (around.blank_or_end(index + 1) || (letter == '-' && line_of(around, index, '-', 1)))
            return index;
        return kNone;
    case '=':
        return line_of(around, index, '=', 1) ? index : kNone;
    case '_':
        return line_of(around, index, '_', 3) ? index : kNone;
    default:
        break;
    }
    if (letter >= '0' && letter <= '9') {
        std::size_t digits = 0;
        while (index + digits < text.size() && text[index + digits] >= '0' && text[index + digits] <= '9')
            ++digits;
        const char mark = around.at(index + digits);
        if (digits <= 9 && (mark == '.' || mark == ')') && index + digits < text.size() &&
            around.blank_or_end(index + digits + 1))
            return index + digits;
    }
    return kNone;
}

// Whether the "&" at `index` begins what Markdown reads as an entity or a numeric character
// reference; a reference cut off by the text's end counts when what follows could complete it.
bool begins_reference(const Neighbours& around, std::size_t index)
{
    const std::string_view text = around.text;
    std::size_t cursor = index + 1;
    auto could_go_on = [&] { return around.after == kUnknownNeighbour || around.after == ';' || is_alnum(around.after) || around.after == '#'; };
    if (cursor >= text.size())
        return could_go_on();
    if (text[cursor] == '#') {
        ++cursor;
        if (cursor < text.size() && (text[cursor] == 'x' || text[cursor] == 'X'))
            ++cursor;
        const std::size_t digits = cursor;
        while (cursor < text.size() && is_hex_digit(text[cursor]))
            ++cursor;
        if (cursor >= text.size())
            return could_go_on();
        return cursor > digits && text[cursor] == ';';
    }
    if (!is_alnum(text[cursor]))
        return false;
    while (cursor < text.size() && is_alnum(text[cursor]))
        ++cursor;
    if (cursor >= text.size())
        return could_go_on();
    return text[cursor] == ';';
}

// Whether a ">" comes after `from` before any blank (or the text ends where what follows is not
// known), as it does after an autolink's address.
bool closes_before_blank(const Neighbours& around, std::size_t from)
{
    for (std::size_t index = from; index < around.text.size(); ++index) {
        if (around.text[index] == '>')
            return true;
        if (is_blank(around.text[index]) || around.text[index] == '<')
            return false;
    }
    return around.after == kUnknownNeighbour || around.after == '>';
}

enum class Kind { Blank, Punctuation, Other };

// A neighbour not known counts as punctuation, which lets a delimiter both open and close.
Kind kind_of(char letter)
{
    if (is_blank(letter))
        return Kind::Blank;
    if (letter == kUnknownNeighbour || is_ascii_punctuation(letter))
        return Kind::Punctuation;
    return Kind::Other;
}

// A delimiter that Markdown may read as opening (left-flanking) or closing (right-flanking) a span.
bool opens_span(char previous, char next)
{
    const Kind before = kind_of(previous);
    const Kind after = kind_of(next);
    return after != Kind::Blank && (after == Kind::Other || before != Kind::Other);
}

bool closes_span(char previous, char next)
{
    const Kind before = kind_of(previous);
    const Kind after = kind_of(next);
    return before != Kind::Blank && (before == Kind::Other || after != Kind::Other);
}

// Markup that counts anywhere in a line, read from the character itself and its neighbours.
bool inline_escape(const Neighbours& around, std::size_t index, char before)
{
    const char letter = around.text[index];
    const char previous = index > 0 ? around.text[index - 1] : before;
    const char next = around.at(index + 1);
    const bool previous_blank = is_blank(previous);
    const bool next_blank = around.blank_or_end(index + 1) && next != kUnknownNeighbour;
    switch (letter) {
    case '\\':
        return is_ascii_punctuation(next) || next == '\n' || next == kUnknownNeighbour;
    case '`':
        return true;
    case '*':
        // The converters write their own marks with "*": a literal one may neither open nor close.
        return !(previous_blank && next_blank);
    case '_':
        // No mark is written with "_" or "~": only one that could close a span needs its escape.
        return closes_span(previous, next) && (!opens_span(previous, next) || kind_of(next) == Kind::Punctuation);
    case '~':
        return closes_span(previous, next);
    case '[':
        return next == '^';
    case ']':
        return next == '(' || next == '[' || next == ':' || next == kUnknownNeighbour;
    case '<':
        if ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || next == '/' || next == '!' || next == '?' ||
            next == kUnknownNeighbour)
            return true; // a tag, a comment, an instruction, an autolink's scheme
        return closes_before_blank(around, index + 1); // an autolinked address
    case '>':
        return false;
    case '&':
        return begins_reference(around, index);
    default:
        return false;
    }
}

// The characters that can be markup wherever they stand, and the line feed that starts a line.
constexpr std::array<bool, 256> kMayBeMarkup = [] {
    std::array<bool, 256> table{};
    for (const char letter : std::string_view("\\`*_~[]<&\n"))
        table[static_cast<unsigned char>(letter)] = true;
    return table;
}();

[[gnu::always_inline]] inline bool may_be_markup(char letter) { return kMayBeMarkup[static_cast<unsigned char>(letter)]; }

// The blanks at the end of `out` when they follow a line's start (or nothing), else absent.
std::size_t line_start_indent(std::string_view out, bool& at_line_start)
{
    std::size_t index = out.size();
    while (index > 0 && out[index - 1] == ' ')
        --index;
    at_line_start = index == 0 || out[index - 1] == '\n';
    return out.size() - index;
}

} // namespace text_escape

void append_markdown_text(std::string& out, std::string_view text, char after, bool may_start_line)
{
    const text_escape::Neighbours around{text, after};
    bool line_start = false;
    std::size_t indent = text_escape::line_start_indent(out, line_start);
    line_start = line_start && may_start_line;
    const char before = !out.empty() ? out.back() : may_start_line ? kLineEdge : ' ';
    std::size_t numbered_mark = std::string_view::npos;
    std::size_t index = 0;
    while (index < text.size()) {
        if (!line_start && index != numbered_mark) {
            // Characters that can be no markup are written as they stand, up to the next one that can.
            std::size_t end = index;
            while (end < text.size() && end != numbered_mark && !text_escape::may_be_markup(text[end]))
                ++end;
            out.append(text, index, end - index);
            index = end;
            if (index >= text.size())
                break;
        }
        const char letter = text[index];
        bool escape = false;
        if (line_start) {
            if (letter == ' ') {
                ++indent;
                out += letter;
                ++index;
                continue;
            }
            if (letter != '\n' && indent <= 3) {
                const std::size_t at = text_escape::line_start_escape(around, index);
                if (at == index)
                    escape = true;
                else
                    numbered_mark = at;
            }
            line_start = false;
        }
        if (index == numbered_mark)
            escape = true;
        if (!escape)
            escape = text_escape::inline_escape(around, index, before);
        if (escape)
            out += '\\';
        out += letter;
        if (letter == '\n') {
            line_start = true;
            indent = 0;
        }
        ++index;
    }
}

void escape_markdown_tail(std::string& out, std::size_t from, char after, bool may_start_line)
{
    from = std::min(from, out.size());
    // A block's mark at the start of a line needs its backslash whatever follows it.
    std::size_t start = std::string::npos;
    if (may_start_line) {
        bool line_start = false;
        text_escape::line_start_indent(std::string_view(out).substr(0, from), line_start);
        const std::size_t first = out.find_first_not_of(' ', from);
        if (line_start && first != std::string::npos &&
            std::string_view("#>|$-+=0123456789").find(out[first]) != std::string_view::npos)
            start = from;
    }
    // Otherwise the text before the first character that can be markup stands as it is. The
    // string ends in a NUL, so the C library's vectorised scan can look for that character; a NUL
    // inside the text only makes it start again after it.
    for (const char* cursor = out.c_str() + from; start == std::string::npos && cursor < out.c_str() + out.size();
         ++cursor) {
        cursor += std::strcspn(cursor, "\\`*_~[]<&\n");
        if (*cursor != '\0')
            start = static_cast<std::size_t>(cursor - out.c_str());
    }
    if (start == std::string::npos)
        return;
    const std::string raw = out.substr(start);
    out.resize(start);
    append_markdown_text(out, raw, after, may_start_line);
}

void append_link_text(std::string& out, std::string_view markdown)
{
    std::size_t backslashes = 0;
    for (const char letter : markdown) {
        if ((letter == '[' || letter == ']') && backslashes % 2 == 0)
            out += '\\';
        backslashes = letter == '\\' ? backslashes + 1 : 0;
        out += letter;
    }
}

namespace text_escape {

std::size_t longest_backtick_run(std::string_view text)
{
    std::size_t longest = 0;
    std::size_t run = 0;
    for (const char letter : text) {
        run = letter == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

} // namespace text_escape

std::string inline_code(std::string_view code)
{
    std::string body(code);
    for (char& letter : body)
        if (letter == '\n' || letter == '\r')
            letter = ' ';
    const std::string fence(text_escape::longest_backtick_run(body) + 1, '`');
    const bool padded = !body.empty() && (body.front() == '`' || body.back() == '`');
    return fence + (padded ? " " : "") + body + (padded ? " " : "") + fence;
}

std::string fenced_code_block(std::string_view language, std::string_view code)
{
    const std::string fence(std::max<std::size_t>(3, text_escape::longest_backtick_run(code) + 1), '`');
    std::string out = fence;
    out += language;
    out += '\n';
    out += code;
    out += '\n';
    out += fence;
    return out;
}

std::string markdown_text_every_mark(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t start = 0;
    while (start < text.size() && text[start] == ' ')
        out += text[start++];
    const std::string_view rest = text.substr(start);
    std::size_t skip = 0;
    if (!rest.empty()) {
        std::size_t hashes = 0;
        while (hashes < rest.size() && rest[hashes] == '#')
            ++hashes;
        std::size_t digits = 0;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
            ++digits;
        if (rest[0] == '-' || rest[0] == '=' || rest[0] == '>' || rest[0] == '$' || rest[0] == '|' ||
            rest.starts_with("+ ") || rest == "+" || rest.starts_with("~~~") ||
            (hashes >= 1 && hashes <= 6 && (hashes == rest.size() || rest[hashes] == ' '))) {
            out += '\\';
            out += rest[0];
            skip = 1;
        } else if (digits > 0 && digits < rest.size() && (rest[digits] == '.' || rest[digits] == ')') &&
                   (digits + 1 == rest.size() || rest[digits + 1] == ' ')) {
            out.append(rest.substr(0, digits));
            out += '\\';
            skip = digits;
        }
    }
    for (std::size_t index = start + skip; index < text.size(); ++index) {
        const char letter = text[index];
        switch (letter) {
        case '\\': case '*': case '_': case '`': case '[': case ']': case '<':
            out += '\\';
            break;
        case '~':
            if (text_escape::closes_span(index > 0 ? text[index - 1] : kUnknownNeighbour,
                                         index + 1 < text.size() ? text[index + 1] : kUnknownNeighbour))
                out += '\\';
            break;
        case '&':
            if (index + 1 < text.size()) {
                const char next = text[index + 1];
                if (next == '#' || (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z'))
                    out += '\\';
            }
            break;
        default:
            break;
        }
        out += letter;
    }
    return out;
}

std::string markdown_text(std::string_view text, char after)
{
    std::string out;
    append_markdown_text(out, text, after);
    return out;
}

} // namespace ostrel::convert

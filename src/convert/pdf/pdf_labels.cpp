/*
 * Decides from the first two tokens of a line whether it begins a list item, clause or bullet. A
 * quick pass over the bytes first dismisses lines that open with an ordinary word. The others have
 * up to two tokens decoded to code points, which then go through a chain of tests: bullets,
 * keywords, labels and bare numerals. The label test also serves callers directly, for a single
 * token. Nothing is kept between calls.
 */
#include "convert/pdf/pdf_labels.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "convert/pdf/pdf_char_classes.hpp"
#include "util/text_case.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::convert {

namespace {

using namespace pdf_chars;

// Compared with a whole lowered token, so entries must be in lower case, and a form with a point
// needs its own entry beside the one without.
constexpr std::array<std::u32string_view, 19> kKeywords = {
    U"art.", U"art", U"article", U"section", U"sec.", U"clause", U"rozdział", U"chapter", U"dział", U"ust.",
    U"pkt", U"pkt.", U"lit.", U"załącznik", U"aneks", U"annex", U"appendix", U"schedule", U"exhibit"};

// Keywords whose number may follow without a blank, as in "art.5", which arrives as a single
// token.
constexpr std::array<std::u32string_view, 5> kPointedKeywords = {U"art.", U"sec.", U"ust.", U"pkt.", U"lit."};

constexpr std::u32string_view kBulletStarts = U"\u00A7\u00B7\u2022\u2023\u25A0\u25AA\u25BA\u25CF\u25E6\u2610\uF0B7";

bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool is_ascii_capital(char32_t c) { return c >= U'A' && c <= U'Z'; }

// The first `wanted` white-space separated tokens of UTF-8 text (invalid bytes read as U+FFFD);
// the rest of the text is not read.
std::vector<std::u32string> first_tokens_of(std::string_view text, std::size_t wanted)
{
    std::vector<std::u32string> tokens;
    std::u32string current;
    for (std::size_t at = 0; at < text.size() && tokens.size() < wanted;) {
        const auto decoded = utf8::decode_at(text, at);
        at += decoded.length;
        const char32_t c = decoded.valid ? decoded.code_point : U'\uFFFD';
        if (is_white_space(c)) {
            // Leading blanks and runs of blanks yield no empty token, so callers may read a
            // token's first character unchecked.
            if (!current.empty())
                tokens.push_back(std::move(current));
            // Gives the moved-from string a known empty state before it is filled again.
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    // The last token has no white space after it to close it.
    if (!current.empty() && tokens.size() < wanted)
        tokens.push_back(std::move(current));
    return tokens;
}

bool begins_capital_or_upper(std::u32string_view token)
{
    return !token.empty() && (is_ascii_capital(token[0]) || is_uppercase(token[0]));
}

bool is_keyword(std::u32string_view lowered)
{
    for (const auto keyword : kKeywords)
        if (lowered == keyword)
            return true;
    return false;
}

// Opening brackets are dropped from the front and closing brackets, points and colons from the
// back; what remains is judged by whether it holds a digit. "3.1.4" passes with three parts, "12."
// passes for its closing point, and "2024." fails because its part has four characters.
bool is_numbering_label_points(std::u32string_view token)
{
    std::size_t start = 0;
    while (start < token.size() && (token[start] == U'(' || token[start] == U'['))
        ++start;
    std::size_t end = token.size();
    while (end > start && (token[end - 1] == U')' || token[end - 1] == U'.' || token[end - 1] == U':' || token[end - 1] == U']'))
        --end;
    // Nothing but brackets and points, such as "...".
    if (end <= start)
        return false;
    // Only a mark at the end counts: "(12" is no label, "12)" is one.
    const bool stripped = end < token.size();
    const std::u32string_view rest = token.substr(start, end - start);

    bool has_digit = false;
    for (const char32_t c : rest)
        has_digit = has_digit || is_ascii_digit(c);
    if (has_digit) {
        std::size_t parts = 0;
        std::size_t part_start = 0;
        while (true) {
            const std::size_t dot = rest.find(U'.', part_start);
            const std::u32string_view part = rest.substr(part_start, dot == std::u32string_view::npos ? rest.npos : dot - part_start);
            // An empty part rejects "1..2". The limit of three characters keeps out years and long
            // numbers.
            if (part.empty() || part.size() > 3)
                return false;
            // Letters are allowed beside digits, so "1.2a" is a label; "1,5." is not, because of
            // its comma.
            for (const char32_t c : part)
                if (!is_alphabetic(c) && !is_numeric(c))
                    return false;
            ++parts;
            if (dot == std::u32string_view::npos)
                break;
            part_start = dot + 1;
        }
        return stripped || parts >= 2;
    }
    // Without a digit, a closing mark is required: a bare "a" or "IV" may be an ordinary word or
    // numeral in running text.
    if (!stripped)
        return false;
    if (rest.size() == 1 && is_alphabetic(rest[0]))
        return true;
    // Eight letters are enough for LXXXVIII, the longest Roman numeral up to a hundred.
    if (rest.size() > 8)
        return false;
    // Only membership in the set is checked, in either case, not the order of the letters.
    for (const char32_t c : rest)
        if (std::u32string_view(U"ivxlcdmIVXLCDM").find(c) == std::u32string_view::npos)
            return false;
    return true;
}

// True for an empty token; the caller passes tokens with at least one character.
bool only_of(std::u32string_view token, std::u32string_view allowed)
{
    for (const char32_t c : token)
        if (allowed.find(c) == std::u32string_view::npos)
            return false;
    return true;
}

// Whether the text plainly starts with a word: two or more ASCII letters up to its end or an
// ASCII blank, neither a keyword nor a Roman numeral. Such a word starts no numbered item (it is
// not one character, has no digit, no bracket, no point and no bullet), and most lines start with
// one: they are decided without being read as code points.
bool starts_with_plain_word(std::string_view text)
{
    std::size_t end = 0;
    while (end < text.size() && ((text[end] >= 'a' && text[end] <= 'z') || (text[end] >= 'A' && text[end] <= 'Z')))
        ++end;
    // A single letter, or a word ended by a point, bracket, digit or non-ASCII byte, is left to
    // the full test: "a)", "art." and "art.5" all go there.
    if (end < 2 || (end < text.size() && !(text[end] == ' ' || (text[end] >= 0x09 && text[end] <= 0x0D))))
        return false;
    // Read as bytes: the word is ASCII letters, which lower to ASCII letter by letter.
    const std::string_view word = text.substr(0, end);
    // Capitals only: a lower-case word such as "mix" followed by a blank can be neither a bare
    // numeral nor a label, so it may be dismissed here.
    if (word.find_first_not_of("IVXLCDM") == std::string_view::npos)
        return false;
    const auto is_word = [&](std::u32string_view keyword) {
        return keyword.size() == word.size() &&
               std::equal(word.begin(), word.end(), keyword.begin(),
                          [](char letter, char32_t c) { return static_cast<char32_t>(ascii_lower(letter)) == c; });
    };
    return std::none_of(kKeywords.begin(), kKeywords.end(), is_word);
}

} // namespace

bool is_numbering_label(std::string_view token)
{
    return is_numbering_label_points(code_points(token));
}

// The tests run from the most certain to those that need the second token. "Section 4" passes as a
// keyword with a digit, "art.5" as a pointed keyword, "b)" as a label, and "IV Results" as a
// numeral before a capital.
bool starts_numbered_item(std::string_view text)
{
    if (starts_with_plain_word(text))
        return false;
    // Only the first two tokens decide.
    const auto tokens = first_tokens_of(text, 2);
    if (tokens.empty())
        return false;
    const std::u32string& t1 = tokens[0];
    const std::u32string* t2 = tokens.size() > 1 ? &tokens[1] : nullptr;

    // A lone sign, such as a dash or an asterisk, is a bullet whatever follows it.
    if (t1.size() == 1 && !is_alphabetic(t1[0]) && !is_numeric(t1[0]))
        return true;
    // Also catches a bullet written directly against its word.
    if (kBulletStarts.find(t1[0]) != std::u32string_view::npos)
        return true;

    const std::u32string lowered = to_lower(t1);
    if (is_keyword(lowered)) {
        // A keyword alone on its line has no number to introduce.
        if (t2 == nullptr)
            return false;
        if (is_ascii_digit((*t2)[0]) || begins_capital_or_upper(*t2))
            return true;
        // "pkt nr 5": the abbreviation for "number" is enough, and the third token is not read.
        const std::u32string second = to_lower(*t2);
        if (second == U"nr." || second == U"nr" || second == U"no." || second == U"no")
            return true;
        // Accepts a bracketed label, as in "art. (3)". A keyword in a sentence, such as "section
        // of", ends here with false and never reaches the tests below.
        return is_numbering_label_points(*t2);
    }
    for (const auto keyword : kPointedKeywords)
        if (lowered.size() > keyword.size() && std::u32string_view(lowered).substr(0, keyword.size()) == keyword &&
            is_ascii_digit(lowered[keyword.size()]))
            return true;
    if (is_numbering_label_points(t1))
        return true;

    const bool digits = only_of(t1, U"0123456789");
    // Digits count at any length, Roman capitals up to eight.
    const bool numeral = (t1.size() < 9 && (digits || only_of(t1, U"IVXLCDM"))) || (t1.size() >= 9 && digits);
    // The capital tells an item from a wrapped sentence: "12 Results" starts one, "12 apples" does
    // not, nor does a number alone.
    if (numeral)
        return t2 != nullptr && begins_capital_or_upper(*t2);
    return false;
}

} // namespace ostrel::convert

/*
 * Turns RTF bytes into tokens with one cursor, m_pos, that only moves forward. create() checks the
 * signature and starts the cursor on the opening brace, so the first next() gives a GroupOpen.
 * next() handles braces, line ends and plain runs itself and leaves a backslash to read_control().
 * That method moves the cursor even when it returns nothing, which keeps the loop in next() from
 * standing still.
 */
#include "convert/rtf/rtf_tokenizer.hpp"

#include <algorithm>
#include <limits>

#include "util/hex_digit.hpp"

namespace ostrel::convert::rtf {

namespace {

bool is_letter(char letter) { return (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z'); }
bool is_digit(char letter) { return letter >= '0' && letter <= '9'; }

} // namespace

Result<RtfTokenizer> RtfTokenizer::create(std::string_view rtf)
{
    std::size_t start = 0;
    if (rtf.starts_with("\xEF\xBB\xBF"))
        start = 3;
    while (start < rtf.size() && (rtf[start] == ' ' || rtf[start] == '\t' || rtf[start] == '\r' || rtf[start] == '\n'))
        ++start;
    // start never exceeds the size, so substr cannot throw; an empty or blank text gives an empty
    // view and is refused.
    if (rtf.substr(start, 5) != "{\\rtf")
        return fail("The file is not an RTF document: it does not begin with {\\rtf");
    return RtfTokenizer(rtf, start);
}

std::optional<RtfToken> RtfTokenizer::next()
{
    while (m_pos < m_rtf.size()) {
        const char letter = m_rtf[m_pos];
        if (letter == '\r' || letter == '\n') {
            ++m_pos;
            continue;
        }
        if (letter == '{') {
            ++m_pos;
            return RtfToken{RtfTokenKind::GroupOpen, {}, {}, 0};
        }
        if (letter == '}') {
            ++m_pos;
            return RtfToken{RtfTokenKind::GroupClose, {}, {}, 0};
        }
        if (letter == '\\') {
            // read_control() reads the byte after the backslash unchecked, so a lone last
            // backslash must be stopped here.
            if (m_pos + 1 >= m_rtf.size()) {
                m_pos = m_rtf.size();
                return std::nullopt;
            }
            // After a malformed escape the cursor stands behind the quote: "\'4x" goes on as the
            // text "4x".
            if (auto token = read_control())
                return token;
            continue;
        }
        const std::size_t start = m_pos;
        const std::size_t end = m_rtf.find_first_of("\\{}\r\n", start);
        m_pos = end == std::string_view::npos ? m_rtf.size() : end;
        return RtfToken{RtfTokenKind::Text, m_rtf.substr(start, m_pos - start), {}, 0};
    }
    return std::nullopt;
}

// At a backslash that has at least one byte after it; nothing for a malformed hexadecimal escape.
std::optional<RtfToken> RtfTokenizer::read_control()
{
    const char symbol = m_rtf[m_pos + 1];
    if (!is_letter(symbol)) {
        // Moved before the switch, so m_pos - 1 is the symbol in the cases below.
        m_pos += 2;
        switch (symbol) {
        case '\\':
        case '{':
        case '}':
            return RtfToken{RtfTokenKind::Text, m_rtf.substr(m_pos - 1, 1), {}, 0};
        case '*':
            return RtfToken{RtfTokenKind::IgnorableMarker, {}, {}, 0};
        // For a CR LF pair only the CR is taken here; next() drops the LF, so one "par" results.
        case '\r':
        case '\n':
            return RtfToken{RtfTokenKind::ControlWord, "par", {}, 0};
        case '\'': {
            const int high = m_pos < m_rtf.size() ? hex_value(m_rtf[m_pos]) : -1;
            const int low = m_pos + 1 < m_rtf.size() ? hex_value(m_rtf[m_pos + 1]) : -1;
            if (high < 0 || low < 0)
                return std::nullopt;
            m_pos += 2;
            return RtfToken{RtfTokenKind::HexByte, {}, {}, static_cast<unsigned char>(high * 16 + low)};
        }
        default:
            return RtfToken{RtfTokenKind::ControlSymbol, m_rtf.substr(m_pos - 1, 1), {}, 0};
        }
    }

    const std::size_t name_start = m_pos + 1;
    std::size_t pos = name_start;
    while (pos < m_rtf.size() && is_letter(m_rtf[pos]))
        ++pos;
    RtfToken token{RtfTokenKind::ControlWord, m_rtf.substr(name_start, pos - name_start), {}, 0};

    // A hyphen is a sign only before a digit: "\b-x" is the word "b", then the text "-x".
    const bool negative = pos + 1 < m_rtf.size() && m_rtf[pos] == '-' && is_digit(m_rtf[pos + 1]);
    if (negative)
        ++pos;
    if (pos < m_rtf.size() && is_digit(m_rtf[pos])) {
        // Summed as a negative number, which reaches the one value more that the negative side has.
        constexpr std::int64_t kLowest = std::numeric_limits<std::int32_t>::min();
        std::int64_t value = 0;
        // Clamping at each digit keeps the product far inside 64 bits, however many digits follow.
        // Unsigned 2147483648 ends as 2147483647.
        for (; pos < m_rtf.size() && is_digit(m_rtf[pos]); ++pos)
            value = std::max(kLowest, value * 10 - (m_rtf[pos] - '0'));
        if (!negative)
            value = std::min<std::int64_t>(-value, std::numeric_limits<std::int32_t>::max());
        token.parameter = static_cast<std::int32_t>(value);
    }
    // Only one space is taken; a second one is text.
    if (pos < m_rtf.size() && m_rtf[pos] == ' ')
        ++pos; // the delimiter belongs to the word
    m_pos = pos;

    if (token.text == "bin" && token.parameter && *token.parameter > 0) {
        const std::size_t length = static_cast<std::size_t>(*token.parameter);
        // Compared with the bytes left, so a length beyond the end stops at the end and the sum
        // cannot overflow.
        m_pos = length >= m_rtf.size() - m_pos ? m_rtf.size() : m_pos + length;
    }
    return token;
}

} // namespace ostrel::convert::rtf

/*
 * Derives a section number, a slug and an anchor from the text of a heading. The number and the
 * slug both start from `clean_heading_text`, so closing hashes and emphasis markers affect
 * neither. `make_heading_anchor` adds a suffix to a slug already taken; its anchors are unique
 * only among headings that share the same `counters`.
 */
#include "documents/heading_anchor.hpp"

#include <re2/re2.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "util/text_case.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::documents {
namespace {

// RE2's \s and \d are ASCII-only; the rule wants Unicode white space (the White_Space property)
// and Unicode decimal digits, so both are spelled out. RE2's "$" without multi-line mode matches
// only at the very end of the text, alternatives are tried left to right, and (?i) folds case by
// Unicode's rules: the behaviour the patterns are written for.
#define OSTREL_WS "[\\t-\\r \\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}]"
#define OSTREL_DIGIT "\\p{Nd}"

// Group 1 of each numbering pattern is the number that `detect_heading_number` returns. "1.2.
// Scope" gives "1.2" and "Art. 5b" gives "5b", while "3rd" gives none because white space or the
// end must follow a dotted number.
struct Patterns {
    RE2 trailing_hashes{OSTREL_WS "+#+" OSTREL_WS "*$"};
    RE2 emphasis_markers{"(\\*\\*|__|~~|\\*|_|`)"};
    RE2 dotted_number{"^(" OSTREL_DIGIT "+(?:\\." OSTREL_DIGIT "+)*)[.)]?(?:" OSTREL_WS "|$)"};
    RE2 section_sign{"^\\x{a7}" OSTREL_WS "*(" OSTREL_DIGIT "+[a-zA-Z]?)"};
    RE2 article{"(?i)^art(?:\\.|yku\\x{142}|ykul|icle)?" OSTREL_WS "*(" OSTREL_DIGIT "+[a-zA-Z]?)"};
    // The dot or bracket is required here, so "IV. Scope" gives "IV" but a heading that begins
    // with the word "I" is not numbered.
    RE2 roman_numeral{"^([IVXLC]+)[.)](?:" OSTREL_WS "|$)"};
};

#undef OSTREL_WS
#undef OSTREL_DIGIT

// Compiled on first use (a function-local static is initialised once, thread-safely).
const Patterns& patterns()
{
    static const Patterns compiled;
    return compiled;
}

bool kept_in_slug(UChar32 c)
{
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC))
        return true;
    const auto category = static_cast<UCharCategory>(u_charType(c));
    return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

// When ICU reports a failure, the text comes back as valid UTF-8 but not normalised.
std::string nfc(std::string_view text)
{
    const std::string valid = utf8::to_valid_lossy(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return valid;
    const icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(valid.data(), static_cast<int32_t>(valid.size())));
    const icu::UnicodeString normalized = normalizer->normalize(source, status);
    if (U_FAILURE(status))
        return valid;
    std::string out;
    normalized.toUTF8String(out);
    return out;
}

} // namespace

std::string clean_heading_text(std::string_view text)
{
    std::string cleaned(text);
    // White space must precede the hashes, so "Title ##" becomes "Title" while "C#" keeps its
    // sign. Trimming comes last because removing markers can expose spaces, as in "** Title **".
    RE2::Replace(&cleaned, patterns().trailing_hashes, "");
    RE2::GlobalReplace(&cleaned, patterns().emphasis_markers, "");
    return std::string(trim_white_space(cleaned));
}

std::optional<std::string> detect_heading_number(std::string_view text)
{
    const std::string cleaned = clean_heading_text(text);
    for (const RE2* pattern : {&patterns().dotted_number, &patterns().section_sign, &patterns().article,
                               &patterns().roman_numeral}) {
        std::string number;
        if (RE2::PartialMatch(cleaned, *pattern, &number))
            return number;
    }
    return std::nullopt;
}

std::string heading_slug(std::string_view text)
{
    // Composing comes before filtering: a separate combining acute accent is not alphabetic and
    // would be dropped, turning "é" into "e".
    const std::string lowered = unicode_lowercase(nfc(clean_heading_text(text)));
    std::string slug;
    for (std::size_t pos = 0; pos < lowered.size();) {
        const utf8::DecodedChar decoded = utf8::decode_at(lowered, pos);
        // A length of at least 1 keeps the loop moving whatever the decoder reports.
        const std::size_t length = std::max<std::size_t>(decoded.length, 1);
        const char32_t c = decoded.code_point;
        // Runs are not collapsed: in "A & B" the sign is dropped and both spaces become hyphens,
        // giving "a--b".
        if (decoded.valid && (c == U'-' || c == U'_' || kept_in_slug(static_cast<UChar32>(c))))
            slug.append(lowered, pos, length);
        else if (decoded.valid && c == U' ')
            slug.push_back('-');
        pos += length;
    }
    const std::size_t first = slug.find_first_not_of('-');
    if (first == std::string::npos)
        return "section";
    return slug.substr(first, slug.find_last_not_of('-') - first + 1);
}

std::string make_heading_anchor(std::string_view text, AnchorCounters& counters)
{
    const std::string slug = heading_slug(text);
    std::string candidate = slug;
    // Three headings "Notes" become "notes", "notes-1" and "notes-2". The loop tries again while a
    // suffixed name is already taken by another heading.
    while (counters.contains(candidate)) {
        std::uint32_t& counter = counters.try_emplace(slug, 1).first->second;
        candidate = slug + "-" + std::to_string(counter);
        ++counter;
    }
    // Suffixed anchors are recorded too, so a later heading "Notes 1" becomes "notes-1-1" if
    // "notes-1" was given out before.
    counters[candidate] = 1;
    return candidate;
}

} // namespace ostrel::documents

/*
 * Walks a proposed id one decoded character at a time, with ICU's character properties telling
 * letters and numbers from the rest, and stops at the first character that breaks the rule.
 */
#include "document_files/core/candidate_id.hpp"

#include <cstddef>

#include <unicode/uchar.h>

#include "util/utf8.hpp"

namespace ostrel::document_files {

namespace {

bool is_alphanumeric(char32_t c)
{
    const auto code_point = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(code_point, UCHAR_ALPHABETIC))
        return true;
    const auto category = static_cast<UCharCategory>(u_charType(code_point));
    return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

constexpr std::size_t kMaxCandidateChars = 64;

} // namespace

bool validate_candidate_id(std::string_view candidate)
{
    if (candidate.empty() || candidate.front() == '-')
        return false;
    std::size_t char_count = 0;
    bool has_alphanumeric = false;
    for (std::size_t pos = 0; pos < candidate.size();) {
        const utf8::DecodedChar decoded = utf8::decode_at(candidate, pos);
        if (!decoded.valid)
            return false;
        pos += decoded.length;
        // The count is of characters, not bytes: 64 two-byte Greek letters pass, a 65th is
        // refused.
        if (++char_count > kMaxCandidateChars)
            return false;
        if (is_alphanumeric(decoded.code_point))
            has_alphanumeric = true;
        else if (decoded.code_point != U'-' && decoded.code_point != U'.' && decoded.code_point != U'_')
            return false;
    }
    // An id such as "._" passes every test in the loop yet holds no letter or number, so it is
    // refused here.
    return has_alphanumeric;
}

} // namespace ostrel::document_files

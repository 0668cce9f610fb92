#include "convert/pdf/pdf_bidi.hpp"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

#include "util/utf8.hpp"

namespace ostrel::convert {

namespace {

bool is_right_to_left(UCharDirection direction)
{
    return direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC;
}

// Hebrew, Arabic and the other right-to-left scripts start at U+0590: a line of lower code points
// (most lines of most documents) needs no look at its characters' directions.
bool may_hold_right_to_left(std::string_view text)
{
    for (const char letter : text)
        if (static_cast<unsigned char>(letter) >= 0xD6)
            return true;
    return false;
}

struct BidiDeleter {
    void operator()(UBiDi* bidi) const { ubidi_close(bidi); }
};

} // namespace

bool is_bidi_control(char32_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

int letter_direction(char32_t c)
{
    const UCharDirection direction = u_charDirection(static_cast<UChar32>(c));
    if (is_right_to_left(direction))
        return -1;
    return direction == U_LEFT_TO_RIGHT ? 1 : 0;
}

bool line_reads_right_to_left(std::string_view visual)
{
    // The strong characters at the two ends of the line as it stands on the page, whether anything
    // but spaces stands beyond each of them (a full stop, a number), and the letters of each
    // direction counted.
    int leftmost = 0;
    int rightmost = 0;
    bool beyond_left = false;
    bool beyond_right = false;
    long balance = 0;
    for (std::size_t at = 0; at < visual.size();) {
        const auto decoded = utf8::decode_at(visual, at);
        at += decoded.length;
        const int direction = decoded.valid ? letter_direction(decoded.code_point) : 0;
        balance += direction;
        if (direction != 0) {
            leftmost = leftmost == 0 ? direction : leftmost;
            rightmost = direction;
            beyond_right = false;
        } else if (decoded.code_point != U' ' && !is_bidi_control(decoded.code_point)) {
            beyond_left = beyond_left || leftmost == 0;
            beyond_right = true;
        }
    }
    // A paragraph takes the direction of its first strong character. Read from the left, a line
    // that begins with a left-to-right letter at its left end is a left-to-right one; read from the
    // right, a line whose rightmost strong character is right-to-left is a right-to-left one.
    const bool may_be_left_to_right = leftmost == 1;
    const bool may_be_right_to_left = rightmost == -1;
    if (may_be_left_to_right != may_be_right_to_left)
        return may_be_right_to_left;
    // Either reading is whole ("Arabic: " and Arabic words, or Arabic words and a Latin one): what
    // ends the line (a full stop, a number) stands at the end it was read towards.
    if (beyond_right != beyond_left)
        return beyond_left;
    return balance < 0;
}

std::string reading_order_of_line(std::string_view visual)
{
    if (!may_hold_right_to_left(visual))
        return std::string(visual);
    bool any_right_to_left = false;
    for (std::size_t at = 0; at < visual.size() && !any_right_to_left;) {
        const auto decoded = utf8::decode_at(visual, at);
        at += decoded.length;
        any_right_to_left = decoded.valid && letter_direction(decoded.code_point) < 0;
    }
    if (!any_right_to_left)
        return std::string(visual);

    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(visual.data(), static_cast<std::int32_t>(visual.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBiDi, BidiDeleter> bidi(ubidi_open());
    if (!bidi)
        return std::string(visual);
    // The inverse algorithm: the text is given as it is displayed and is turned into the order
    // whose display it is; mirrored brackets are turned back as well.
    ubidi_setReorderingMode(bidi.get(), UBIDI_REORDER_INVERSE_LIKE_DIRECT);
    const UBiDiLevel level = line_reads_right_to_left(visual) ? 1 : 0;
    ubidi_setPara(bidi.get(), text.getBuffer(), text.length(), level, nullptr, &status);
    if (U_FAILURE(status))
        return std::string(visual);
    icu::UnicodeString logical;
    const std::int32_t capacity = text.length() * 2 + 8;
    UChar* buffer = logical.getBuffer(capacity);
    const std::int32_t length =
        ubidi_writeReordered(bidi.get(), buffer, capacity, UBIDI_DO_MIRRORING | UBIDI_REMOVE_BIDI_CONTROLS, &status);
    logical.releaseBuffer(U_SUCCESS(status) ? length : 0);
    if (U_FAILURE(status))
        return std::string(visual);
    std::string out;
    logical.toUTF8String(out);
    return out;
}

} // namespace ostrel::convert

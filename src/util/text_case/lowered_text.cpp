/*
 * Lowers text through ICU's UTF-8 case map and can lead a range of the result back to the source.
 * The constructor turns ICU's edit list into two arrays with one entry per lowered byte, and
 * source_range reads them. Empty arrays mean that both texts have the same bytes, so positions
 * pass through unchanged.
 */
#include "util/text_case.hpp"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/edits.h>

#include "util/utf8.hpp"

namespace ostrel {

namespace {

// Lowers `text` into `out`, recording the edits when `edits` is given. ICU fails only on
// impossible input sizes or allocation; the text then stays as it was, which keeps every range
// on a boundary.
bool lower_utf8(std::string_view text, std::string& out, icu::Edits* edits)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(text.size()));
    icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink,
                              edits, status);
    return U_SUCCESS(status);
}

} // namespace

LoweredText::LoweredText(std::string_view source) : m_source_size(source.size())
{
    icu::Edits edits;
    if (!lower_utf8(source, m_text, &edits)) {
        // Replaces whatever the sink received before the failure; with the arrays still empty,
        // ranges then map to themselves.
        m_text.assign(source);
        return;
    }
    if (!edits.hasChanges())
        return;

    m_source_start.resize(m_text.size());
    m_source_end.resize(m_text.size());
    UErrorCode status = U_ZERO_ERROR;
    // The fine iterator reports neighbouring changes one by one; merged spans would widen a range
    // to characters outside it.
    auto span = edits.getFineIterator();
    while (span.next(status)) {
        const auto source_index = static_cast<std::size_t>(span.sourceIndex());
        const auto destination_index = static_cast<std::size_t>(span.destinationIndex());
        const auto old_length = static_cast<std::size_t>(span.oldLength());
        const auto new_length = static_cast<std::size_t>(span.newLength());
        if (span.hasChange()) {
            // Every byte of a changed span gets the whole source span: U+0130 at source bytes 0
            // and 1 becomes three bytes, all with start 0 and end 2.
            for (std::size_t byte = 0; byte < new_length; ++byte) {
                m_source_start[destination_index + byte] = static_cast<std::uint32_t>(source_index);
                m_source_end[destination_index + byte] = static_cast<std::uint32_t>(source_index + old_length);
            }
            continue;
        }
        // An unchanged span holds whole characters, byte for byte the same in both texts.
        std::size_t offset = 0;
        while (offset < old_length) {
            // At least 1, or a zero length would keep this loop from ending.
            const std::size_t length = std::max<std::size_t>(1, utf8::decode_at(source, source_index + offset).length);
            for (std::size_t byte = 0; byte < length && offset + byte < old_length; ++byte) {
                m_source_start[destination_index + offset + byte] = static_cast<std::uint32_t>(source_index + offset);
                m_source_end[destination_index + offset + byte] =
                    static_cast<std::uint32_t>(source_index + std::min(offset + length, old_length));
            }
            offset += length;
        }
    }
}

ByteRange LoweredText::source_range(ByteRange lowered) const
{
    if (m_source_start.empty())
        return lowered;
    // An index at the end of the lowered text has no entry and stands for the end of the source.
    auto position = [&](std::size_t index) -> std::size_t {
        return index >= m_source_start.size() ? m_source_size : m_source_start[index];
    };
    if (lowered.end <= lowered.start)
        return {position(lowered.start), position(lowered.start)};
    // The end is exclusive, so the last byte inside the range supplies it.
    return {position(lowered.start), m_source_end[lowered.end - 1]};
}

std::string unicode_lowercase_keeping_bytes(std::string_view text)
{
    std::string out;
    if (!lower_utf8(text, out, nullptr))
        return std::string(text);
    return out;
}

} // namespace ostrel

/*
 * Lower-cases text through ICU and, as a separate step, trims text to the embedding server's byte
 * budget. Chunk text is put together first and lower-cased as a whole, so it takes the same path
 * as a text lower-cased on its own. Fitting only narrows a view and copies nothing. As
 * lower-casing can lengthen a text, one fitted beforehand could exceed the budget again.
 */
#include "embeddings/embedding_text.hpp"

#include <memory>

#include <unicode/ucasemap.h>

namespace ostrel::embeddings {

namespace {

struct CaseMapClose {
    void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

bool is_continuation_byte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

bool is_ascii_blank(char byte) { return byte == ' ' || byte == '\n' || byte == '\t' || byte == '\r'; }

} // namespace

std::string lower_case_for_embedding(std::string_view text)
{
    // Opened on a thread's first call and kept until the thread ends, so no two threads share a
    // map.
    thread_local std::unique_ptr<UCaseMap, CaseMapClose> map = [] {
        UErrorCode status = U_ZERO_ERROR;
        return std::unique_ptr<UCaseMap, CaseMapClose>(ucasemap_open("", U_FOLD_CASE_DEFAULT, &status));
    }();
    if (!map)
        return std::string(text);
    // Lower-casing can lengthen a text (İ becomes i and a combining dot); one retry with the size
    // ICU asks for covers every case.
    std::string out(text.size() + 16, '\0');
    // On overflow ICU still returns the full length needed, which sizes the second attempt.
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = ucasemap_utf8ToLower(map.get(), out.data(), static_cast<int32_t>(out.size()),
                                                    text.data(), static_cast<int32_t>(text.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(static_cast<std::size_t>(length));
            continue;
        }
        if (U_FAILURE(status))
            return std::string(text);
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
    return std::string(text);
}

std::string chunk_embedding_text(std::string_view content, const std::optional<std::string>& section_path)
{
    if (section_path && !section_path->empty())
        return lower_case_for_embedding("[Section: " + *section_path + "] " + std::string(content));
    return lower_case_for_embedding(content);
}

std::string_view fit_embedding_text(std::string_view text)
{
    if (text.size() <= kMaxEmbeddingTextBytes)
        return text;
    std::size_t cut = kMaxEmbeddingTextBytes;
    // `text[cut]` is the first byte left out. A two-byte character at bytes 7999 and 8000 moves
    // the cut to 7999, dropping it whole.
    while (cut > 0 && is_continuation_byte(text[cut]))
        --cut;
    // Tries lengths from `cut` down to 6001; a blank at index 7989 gives 7990 bytes, the blank
    // included.
    for (std::size_t blank = cut; blank > kMaxEmbeddingTextBytes * 3 / 4; --blank) {
        if (is_ascii_blank(text[blank - 1]))
            return text.substr(0, blank);
    }
    return text.substr(0, cut);
}

} // namespace ostrel::embeddings

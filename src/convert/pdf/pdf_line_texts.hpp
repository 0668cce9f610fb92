#pragma once

// The text of the lines a PDF conversion keeps until its Markdown is written, in large blocks of
// their own. Each page's lines live until the whole document is read, while poppler's work on the
// next pages allocates and frees many small pieces: the lines' texts among those pieces kept the
// freed room cut into holes, and allocation went slower page by page (a third of a 2,000-page
// document's time on one processor went to the allocator). A block is taken from the system at
// once and never moves, so a line holds a view of its text.

#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::convert {

class PdfLineTexts {
public:
    PdfLineTexts() = default;
    // The blocks go over to the new store; the old one is left empty, as if new.
    PdfLineTexts(PdfLineTexts&& other) noexcept
        : m_blocks(std::move(other.m_blocks)), m_free(std::exchange(other.m_free, nullptr)),
          m_free_bytes(std::exchange(other.m_free_bytes, 0))
    {
        other.m_blocks.clear();
    }
    PdfLineTexts& operator=(PdfLineTexts&& other) noexcept
    {
        if (this == &other)
            return *this;
        m_blocks = std::move(other.m_blocks);
        other.m_blocks.clear();
        m_free = std::exchange(other.m_free, nullptr);
        m_free_bytes = std::exchange(other.m_free_bytes, 0);
        return *this;
    }
    PdfLineTexts(const PdfLineTexts&) = delete;
    PdfLineTexts& operator=(const PdfLineTexts&) = delete;

    // A copy of `text` that stays where it is until this store is gone (moving the store moves none).
    std::string_view keep(std::string_view text);

private:
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_free = nullptr; // the unused end of the last block of kBlockBytes
    std::size_t m_free_bytes = 0;
};

} // namespace ostrel::convert

#include "convert/pdf/pdf_line_texts.hpp"

#include <cstring>

namespace ostrel::convert {

std::string_view PdfLineTexts::keep(std::string_view text)
{
    if (text.empty())
        return {};
    if (text.size() > m_free_bytes) {
        if (text.size() > kBlockBytes / 4) {
            // A long line gets a block of its own; the last block's free end stays in use.
            m_blocks.push_back(std::make_unique_for_overwrite<char[]>(text.size()));
            std::memcpy(m_blocks.back().get(), text.data(), text.size());
            return {m_blocks.back().get(), text.size()};
        }
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(kBlockBytes));
        m_free = m_blocks.back().get();
        m_free_bytes = kBlockBytes;
    }
    char* kept = m_free;
    std::memcpy(kept, text.data(), text.size());
    m_free += text.size();
    m_free_bytes -= text.size();
    return {kept, text.size()};
}

} // namespace ostrel::convert

#include "convert/pdf/pdf_list_items.hpp"

namespace ostrel::convert {

std::optional<std::string_view> bulleted_text(std::string_view line)
{
    static constexpr std::string_view kBullets[] = {"\u2022", "\u25E6", "\u25AA", "\u2013", "-", "*"};
    for (const std::string_view bullet : kBullets) {
        if (!line.starts_with(bullet) || line.size() < bullet.size() + 2 || line[bullet.size()] != ' ')
            continue;
        return line.substr(bullet.size() + 1);
    }
    return std::nullopt;
}

std::size_t PdfListLevels::depth_of_bullet(float x, float tolerance)
{
    while (!m_positions.empty() && m_positions.back() > x + tolerance)
        m_positions.pop_back();
    if (m_positions.empty() || x > m_positions.back() + tolerance)
        m_positions.push_back(x);
    return m_positions.size() - 1;
}

} // namespace ostrel::convert

#include "legal/legal_body.hpp"

namespace ostrel::legal {

std::string_view cut_front_matter(std::string_view text)
{
    constexpr std::string_view opening = "---\n";
    constexpr std::string_view closing = "\n---\n";
    if (!text.starts_with(opening))
        return text;
    // Searching from byte 4 means the block's own opening line feed never closes it: "---\n---\n"
    // is not an empty block.
    auto close = text.find(closing, opening.size());
    if (close == std::string_view::npos)
        return text;
    return text.substr(close + closing.size());
}

std::optional<std::string_view> document_body(const LegalTextSet& texts, std::string_view id)
{
    for (const auto& document : texts.documents)
        if (document.id == id)
            return cut_front_matter(document.text);
    return std::nullopt;
}

std::optional<std::string_view> document_body(std::string_view id)
{
    return document_body(builtin_legal_texts(), id);
}

} // namespace ostrel::legal

#pragma once

// The joining of a block's lines and parts, in one allocation (a part may be a whole document).

#include <string>
#include <string_view>
#include <vector>

namespace ostrel::chat_context {

inline std::string join(const std::vector<std::string>& parts, std::string_view separator)
{
    std::size_t size = 0;
    for (const auto& part : parts)
        size += part.size() + separator.size();
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += separator;
        out += parts[i];
    }
    return out;
}

} // namespace ostrel::chat_context

#include "document_memory/memory_json.hpp"

#include "util/json/json_parse.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::document_memory {
namespace {

constexpr std::string_view kFence = "```";
constexpr std::string_view kJsonFence = "```json";
constexpr std::size_t kRawExcerptBytes = 200;

std::string_view unfenced(std::string_view text)
{
    text = trim_white_space(text);
    if (text.size() <= 2 || !text.starts_with(kFence))
        return text;
    while (text.starts_with(kJsonFence))
        text.remove_prefix(kJsonFence.size());
    while (text.starts_with(kFence))
        text.remove_prefix(kFence.size());
    while (text.ends_with(kFence))
        text.remove_suffix(kFence.size());
    return trim_white_space(text);
}

} // namespace

Result<nlohmann::ordered_json> parse_memory_json(std::string_view text)
{
    auto value = json::parse_strict_ordered(unfenced(text), json::DuplicateKeys::LastWins);
    if (value)
        return std::move(value).value();
    const std::string_view raw = text.substr(0, utf8::floor_char_boundary(text, kRawExcerptBytes));
    return fail("Invalid JSON: ", value.error().message(), " \u2014 raw: ", raw);
}

} // namespace ostrel::document_memory

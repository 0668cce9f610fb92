#include "filesystem/scan/document_text_summary.hpp"

#include <nlohmann/json.hpp>

#include "filesystem/document_frontmatter.hpp"
#include "filesystem/frontmatter_block.hpp"
#include "util/log.hpp"
#include "util/white_space.hpp"

namespace ostrel {

namespace {

std::uint32_t count_words(std::string_view text)
{
    std::uint32_t words = 0;
    bool in_word = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t space = white_space_length_at(text, pos);
        if (space > 0) {
            in_word = false;
            pos += space;
            continue;
        }
        if (!in_word && words < UINT32_MAX)
            ++words;
        in_word = true;
        ++pos;
    }
    return words;
}

} // namespace

DocumentTextSummary summarize_document_text(std::string_view text)
{
    const std::string_view trimmed = trim_white_space(text);
    DocumentTextSummary summary;
    std::string_view body = trimmed;
    if (auto split = split_frontmatter(trimmed)) {
        auto record = deserialize_document_frontmatter(trim_white_space(split->yaml));
        if (record) {
            summary.category = record->category;
            summary.summary = record->summary;
            summary.tags = record->tags;
            body = trim_white_space(split->rest);
        } else {
            log::get("ostrel_lib::services::document_parser")
                ->warn("Failed to parse frontmatter: {}", record.error().message());
        }
    }
    summary.word_count = count_words(body);
    return summary;
}

std::optional<std::string> tags_column_text(const std::vector<std::string>& tags)
{
    if (tags.empty())
        return std::nullopt;
    return nlohmann::ordered_json(tags).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace ostrel

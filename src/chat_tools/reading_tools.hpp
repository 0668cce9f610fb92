#pragma once

// The reading tools of the document executor: search_document, get_outline and
// get_document_content, and the paging they share. None changes the working copy.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "chat_tools/document_tools.hpp"
#include "util/text_case.hpp"

namespace ostrel::chat_tools {

DocumentToolResult search_document(const nlohmann::ordered_json& input, std::string_view content,
                                   std::uint64_t max_result_chars);
DocumentToolResult get_outline(const nlohmann::ordered_json& input, std::string_view content,
                               std::uint64_t max_result_chars);
DocumentToolResult get_document_content(const nlohmann::ordered_json& input, std::string_view content,
                                        std::uint64_t max_result_chars);

// The consecutive pages that cover `text`, each cut with find_sentence_cut within a budget of
// max(max_chars ÷ 4, 1) tokens; one page (0, 0) for an empty text. Linear in the text.
std::vector<ByteRange> split_pages(std::string_view text, std::uint64_t max_chars);

} // namespace ostrel::chat_tools

#pragma once

// The annotation tools: annotate, assess, annotate_document and clear_markers. They only read the
// working copy: each locates the quoted text and answers with a marker prefix and a payload
// (result_payloads.hpp) from which the page shows or removes the marks; nothing is kept here.
//
// Positions: a range target counts characters, as the model gave it; pattern matches are byte
// offsets into the content, as text matching finds them. The page converts both.

#include <string_view>

#include <nlohmann/json.hpp>

#include "chat_tools/document_tools.hpp"

namespace ostrel::chat_tools {

DocumentToolResult annotate(const nlohmann::ordered_json& input, std::string_view content);
DocumentToolResult assess(const nlohmann::ordered_json& input, std::string_view content);
DocumentToolResult annotate_document(const nlohmann::ordered_json& input, std::string_view content);
DocumentToolResult clear_markers(const nlohmann::ordered_json& input);

} // namespace ostrel::chat_tools

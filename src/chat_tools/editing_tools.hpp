#pragma once

// The editing tools of the document executor: edit_document applies a batch of replacements,
// insertions and deletions to the working copy, in order and without rollback; append_content
// adds text at the end. Each change is also recorded as a DocumentMutation, placed so that the
// page, applying the mutations in order to the starting text, reaches the working copy.

#include <cstdint>

#include <nlohmann/json.hpp>

#include "chat_tools/document_tools.hpp"

namespace ostrel::chat_tools {

DocumentToolResult edit_document(const nlohmann::ordered_json& input, DocumentWorkingCopy& working_copy);
DocumentToolResult append_content(const nlohmann::ordered_json& input, DocumentWorkingCopy& working_copy);

} // namespace ostrel::chat_tools

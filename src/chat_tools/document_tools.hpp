#pragma once

// The synchronous executor of every tool call that needs nothing but the open document. It reads
// the turn's working copy, changes it for the editing tools, and answers with one text for the
// model. It does no input or output of its own; a failed call changes nothing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "chat_tools/document_mutation.hpp"

namespace ostrel::chat_tools {

// The turn's in-memory copy of the open document. The turn owns it and lends it to one tool call
// at a time; changes to `content` are seen by every later call and never reach the disk here.
struct DocumentWorkingCopy {
    std::string document_id;
    std::string title;
    std::string content;
};

struct DocumentToolResult {
    std::string text;
    bool is_error = false;
    std::vector<DocumentMutation> mutations; // the changes of this call, in the order made

    bool operator==(const DocumentToolResult&) const = default;
};

// Runs the document tool `name` (compared exactly) with the JSON `input`. A name the executor
// does not handle gives "Unknown tool: <name>" with is_error set. `max_result_chars` is the size
// budget of one result, as each tool applies it.
DocumentToolResult execute_document_tool(std::string_view name, const nlohmann::ordered_json& input,
                                         DocumentWorkingCopy& working_copy, std::uint64_t max_result_chars);

} // namespace ostrel::chat_tools

#pragma once

// The records of the tools that need nothing but the open document: they read the turn's working
// copy, change it for the editing tools, and answer with one text for the model. They do no input
// or output of their own; a failed call changes nothing.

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

} // namespace ostrel::chat_tools

#pragma once

// The input of edit_document: a list of operations, each a replacement, an insertion or a
// deletion tagged by "action". Reading is all or nothing: one bad operation fails the whole input
// with the record readers' wording (util/decode_messages.hpp), and then nothing is applied.

#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel::chat_tools {

struct ReplaceOperation {
    std::string find;
    std::string replace;
    bool match_all = true;       // a replacement changes every occurrence unless told otherwise
    bool case_sensitive = false;
    bool operator==(const ReplaceOperation&) const = default;
};

struct InsertOperation {
    std::string position; // read by resolve_insert_anchor
    std::string content;
    bool operator==(const InsertOperation&) const = default;
};

struct DeleteOperation {
    std::string find;
    bool match_all = false; // a deletion removes the first occurrence unless told otherwise; case never matters
    bool operator==(const DeleteOperation&) const = default;
};

using EditOperation = std::variant<ReplaceOperation, InsertOperation, DeleteOperation>;

struct EditDocumentInput {
    std::vector<EditOperation> operations; // may be empty
    bool operator==(const EditDocumentInput&) const = default;
};

// Reads the input: an object with "operations", an array of operation objects whose "action" is
// exactly "replace", "insert" or "delete"; keys a record does not name are skipped, texts must be
// strings and flags booleans (null is refused). Members are visited in ascending key order, so
// of several faults the first key's is reported, a bad value before a missing field.
Result<EditDocumentInput> read_edit_document_input(const nlohmann::ordered_json& value);

} // namespace ostrel::chat_tools

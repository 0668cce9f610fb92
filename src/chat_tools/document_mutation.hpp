#pragma once

// One recorded change of the turn's working copy of the open document. The page applies the
// mutations of a turn in order to its own copy of the document (or stages them for review):
// each at the first occurrence of its quoted text, "insert_before" at the start of that
// occurrence's line, "append" at the end.

#include <string>
#include <variant>

namespace ostrel::chat_tools {

struct ReplaceMutation {
    std::string find;
    std::string replace;
    bool operator==(const ReplaceMutation&) const = default;
};

struct InsertMutation {
    std::string after; // empty only for an insertion at the very start
    std::string content;
    bool operator==(const InsertMutation&) const = default;
};

struct InsertBeforeMutation {
    std::string before;
    std::string content;
    bool operator==(const InsertBeforeMutation&) const = default;
};

struct DeleteMutation {
    std::string find;
    bool operator==(const DeleteMutation&) const = default;
};

struct AppendMutation {
    std::string content;
    bool operator==(const AppendMutation&) const = default;
};

using DocumentMutation =
    std::variant<ReplaceMutation, InsertMutation, InsertBeforeMutation, DeleteMutation, AppendMutation>;

} // namespace ostrel::chat_tools

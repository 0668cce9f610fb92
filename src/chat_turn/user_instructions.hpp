#pragma once

// The user's standing instructions for every chat: the key-value setting "user_instructions".

#include <optional>
#include <string>

namespace ostrel {
class Database;
}

namespace ostrel::chat_turn {

// The setting trimmed of white space at both ends; nothing without a database, without the row,
// when only white space is left, or when it cannot be read (then a warning is logged and the
// turn goes on without instructions).
std::optional<std::string> read_user_instructions(Database* database);

} // namespace ostrel::chat_turn

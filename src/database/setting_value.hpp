#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ostrel {

class Database;

// The value of the key-value setting `key` (table `settings`): its text, nothing when the key has
// no row (an empty value gives empty text), or SQLite's error. Takes the database lock.
Result<std::optional<std::string>> get_setting_value(Database& database, std::string_view key);

} // namespace ostrel

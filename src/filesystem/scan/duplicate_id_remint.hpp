#pragma once

// A new id for a file that carries the id of another existing file (a copy).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "util/result.hpp"

namespace ostrel {

class Database;

// Up to 8 candidates from `next_id` (a fresh random id by default), each checked against the
// index; the first free one is written into the file's front matter in place of its id and read
// back. Gives the new id; nothing, with a warning, when the write fails (also when the id write
// policy excludes the file) or the file does not hold the new id afterwards. Fails with SQLite's
// message, or with "could not generate a unique document id after 8 attempts" when every
// candidate is taken (the file is then unchanged).
Result<std::optional<std::string>> remint_duplicate_id(Database& database, const std::filesystem::path& path,
                                                       const std::function<std::string()>& next_id = {});

} // namespace ostrel

#pragma once

// Reading files whole or in part, with the system's error text on failure
// ("No such file or directory (os error 2)").

#include <cstddef>
#include <filesystem>
#include <string>

#include "util/result.hpp"

namespace ostrel {

// Every byte of the file.
Result<std::string> read_file_bytes(const std::filesystem::path& path);

// At most `limit` bytes from the start of the file (fewer only when the file is shorter).
Result<std::string> read_file_prefix(const std::filesystem::path& path, std::size_t limit);

} // namespace ostrel

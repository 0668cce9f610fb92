#pragma once

// Opening the files of the models folder for reading. Only regular files are opened: the folder's
// names are chosen by whoever put files there, and a FIFO or a device named "x.gguf" or "x.json"
// would otherwise block the reader or stream without end.

#include <cstdint>
#include <filesystem>
#include <string>

#include "util/result.hpp"

namespace ostrel::models {

// A descriptor open for reading on the regular file at `path` (links followed), which the caller
// closes. Fails with the system's error, or with "not a regular file".
Result<int> open_regular_file(const std::filesystem::path& path);

// The whole content of the regular file at `path`, at most `max_bytes` long ("the file is larger
// than N bytes" beyond that).
Result<std::string> read_regular_file(const std::filesystem::path& path, std::uint64_t max_bytes);

} // namespace ostrel::models

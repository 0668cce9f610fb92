#pragma once

// Reading files whole or in part, with the system's error text on failure
// ("No such file or directory (os error 2)").

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace ostrel {

// Every byte of the file.
Result<std::string> read_file_bytes(const std::filesystem::path& path);
// The same, in a byte vector (an answer of bytes, handed on without a copy).
Result<std::vector<std::uint8_t>> read_file_byte_vector(const std::filesystem::path& path);

// At most `limit` bytes from the start of the file (fewer only when the file is shorter).
Result<std::string> read_file_prefix(const std::filesystem::path& path, std::size_t limit);

// The content of the regular file at `path` (links followed) when it is at most `limit` bytes
// long. A named pipe, a socket or a device is refused before it is opened ("Not a regular
// file"), so neither opening nor reading can wait for a writer or stream without end; at most
// `limit` + 1 bytes are ever read ("File is larger than <limit> bytes"). Other failures carry the
// system's text.
Result<std::string> read_regular_file_up_to(const std::filesystem::path& path, std::size_t limit);

} // namespace ostrel

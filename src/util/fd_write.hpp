#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string_view>

#include "util/result.hpp"

namespace ostrel {

// Writes every byte of `bytes` to `fd`, going on after short and interrupted writes. On failure, the
// system's error; what was written before it stays written.
Result<void> write_all(int fd, std::string_view bytes);

// Removes `path` only while it is still the file `created` describes (fstat of the file this process
// made): a half-written new file goes, but whatever another program has put under the name since is
// left alone.
void remove_created_file(const std::filesystem::path& path, const struct stat& created);

} // namespace ostrel

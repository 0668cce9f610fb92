#pragma once

// When a file was created and last written, for records of files that say nothing themselves.

#include <filesystem>
#include <optional>

#include "util/time_format.hpp"

namespace ostrel::documents {

// The file's birth time where the file system records one (statx), links followed; nothing when
// it does not or the file cannot be looked at.
std::optional<UtcTime> file_birth_time(const std::filesystem::path& path);

} // namespace ostrel::documents

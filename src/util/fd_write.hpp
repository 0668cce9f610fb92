#pragma once

#include <string_view>

#include "util/result.hpp"

namespace ostrel {

// Writes every byte of `bytes` to `fd`, going on after short and interrupted writes. On failure, the
// system's error; what was written before it stays written.
Result<void> write_all(int fd, std::string_view bytes);

} // namespace ostrel

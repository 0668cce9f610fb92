#pragma once

// Bytes from the operating system's cryptographic random source (getrandom).

#include <cstddef>
#include <cstdint>
#include <span>

#include "util/result.hpp"

namespace ostrel::platform {

// Fills `bytes`. Fails with the system's text when the source cannot be read.
Result<void> fill_secure_random(std::span<std::uint8_t> bytes);

} // namespace ostrel::platform

#pragma once

// The computer's physical memory as the kernel reports it in /proc/meminfo: the total and what is
// available for new work right now (MemAvailable: free memory plus the caches the kernel can drop).

#include <cstdint>
#include <functional>
#include <string_view>

#include "util/result.hpp"

namespace ostrel::platform {

struct SystemMemory {
    std::uint64_t total_bytes = 0;
    std::uint64_t available_bytes = 0;
};

// Reads /proc/meminfo. Fails with "reading /proc/meminfo: " and the cause.
Result<SystemMemory> read_system_memory();

// The MemTotal and MemAvailable lines of a /proc/meminfo text (kB there, bytes here). Fails when
// either line is missing or unreadable.
Result<SystemMemory> parse_meminfo(std::string_view text);

// How a feature asks for the memory figures; tests put a fixed answer in its place.
using SystemMemoryQuery = std::function<Result<SystemMemory>()>;

} // namespace ostrel::platform

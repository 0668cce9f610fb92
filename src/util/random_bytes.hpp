#pragma once

// Random bytes for the ids the system mints (UUIDs, document ids), from the system's
// cryptographic random source.

#include <span>

namespace ostrel {

// Fills `bytes` from OpenSSL's generator, or from the kernel's (the same source) when OpenSSL's
// refuses (it could not seed itself). Cannot fail: without a random source the program ends.
void fill_random_bytes(std::span<unsigned char> bytes);

} // namespace ostrel

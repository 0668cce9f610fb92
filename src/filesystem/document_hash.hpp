#pragma once

// The short hash that tells versions of a text apart (document creation, batch runs).

#include <string>
#include <string_view>

namespace ostrel {

// The first 16 lowercase hexadecimal digits (64 bits) of the SHA-256 of the text's bytes:
// "ba7816bf8f01cfea" for "abc".
std::string compute_content_hash(std::string_view text);

} // namespace ostrel

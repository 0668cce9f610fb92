#pragma once

// Standard Base64 (RFC 4648: "A"-"Z", "a"-"z", "0"-"9", "+", "/", padded with "=") as the secret
// file stores values.

#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

std::string encode_base64(std::string_view bytes);

// The bytes of `text`, or none unless `text` is the canonical encoding of some bytes: only
// characters of the alphabet, a length that is a multiple of four, exactly the pad characters
// the final group needs (two after a single byte, one after two, none otherwise) and zero in the
// unused low bits of the last character. The empty text decodes to no bytes.
std::optional<std::string> decode_base64_strict(std::string_view text);

} // namespace ostrel

#pragma once

// Standard Base64 (RFC 4648: "A"-"Z", "a"-"z", "0"-"9", "+", "/", padded with "="), as the secret
// file stores values and as pictures and fonts travel in exports and model requests.

#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ostrel {

std::string encode_base64(std::string_view bytes);

// The bytes of `text`, unless `text` is not the canonical encoding of some bytes: only
// characters of the alphabet (no line breaks, spaces or prefix), a length that is a multiple of
// four, exactly the pad characters the final group needs (two after a single byte, one after two,
// none otherwise) and zero in the unused low bits of the last character. The empty text decodes
// to no bytes. The error says where the first fault is and which rule it breaks:
//   "invalid character ':' at offset 4", "invalid byte 0x0A at offset 76",
//   "character 'A' at offset 6 after the padding", "length 7 is not a multiple of 4",
//   "too much padding at offset 1", "unused bits of the character at offset 2 are not zero".
Result<std::string> decode_base64_strict(std::string_view text);

} // namespace ostrel

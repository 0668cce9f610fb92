#pragma once

#include <cstdint>
#include <optional>

#include "models/gguf_header.hpp"

namespace ostrel::models {

// The bytes one token of context takes in the attention key/value cache (16-bit keys and values),
// from the attention shape the header declares: for every counted layer (every one, or each
// `full_attention_interval`-th), key/value heads x 2 x (key length + value length). Lengths the
// header lacks are derived as `embedding_length` / the first non-zero head count. Windowed layers
// are charged in full, so the value is an upper bound for them.
//
// Absent when the shape is incomplete (no or zero `block_count`, no head counts, a head-count list
// shorter than the layers it must cover, a zero interval), when the arithmetic would overflow 64
// bits, and when the total is 0.
std::optional<std::uint64_t> kv_bytes_per_token(const GgufHeaderInfo& header);

} // namespace ostrel::models

#pragma once

// The metadata header at the front of a GGUF model file, read without loading the model.
//
// The file is untrusted input: every count and length is checked against the caps below before
// it is used, every position against overflow, skipped arrays (vocabularies of hundreds of
// thousands of tokens) are stepped over without being held, and nested arrays are stepped over
// with an explicit stack, so no input exhausts the call stack. A parse costs time and memory in
// proportion to the bytes it is given.
//
// Layout (little-endian): "GGUF", u32 version (2 or 3), u64 tensor count (stepped over), u64
// key-value count, then that many entries of a string key, a u32 value type and the value. A
// string is a u64 length and that many bytes (decoded as UTF-8, bad sequences as U+FFFD).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "util/result.hpp"

namespace ostrel::models {

inline constexpr std::uint64_t kGgufMaxKvCount = 1'000'000;
inline constexpr std::uint64_t kGgufMaxStringLength = 268'435'456; // 2^28
inline constexpr std::uint64_t kGgufMaxArrayLength = 268'435'456;
inline constexpr std::uint64_t kGgufMaxHeadCountList = 4'096;
inline constexpr std::uint64_t kGgufFirstWindow = 2u << 20;  // 2 MiB, also the growth step
inline constexpr std::uint64_t kGgufMaxWindow = 32u << 20;   // 32 MiB

// A count that holds for every layer, or one count per layer (at most 4,096 entries).
struct PerLayerCount {
    std::variant<std::uint64_t, std::vector<std::uint64_t>> value;

    // The count of layer `layer`: the single count, or the list's entry when the list holds it.
    std::optional<std::uint64_t> at(std::uint64_t layer) const;

    bool operator==(const PerLayerCount&) const = default;
};

// The facts a header gives. Every optional field is absent when the file lacks the key or holds
// a value of another kind there (a negative number counts as absent).
struct GgufHeaderInfo {
    std::string architecture; // `general.architecture`, never empty
    std::optional<std::string> name;
    std::optional<std::uint32_t> file_type;
    std::optional<std::string> tokenizer_model;
    // `tokenizer.chat_template` holds a text that is not empty: the file knows how to hold a chat.
    bool has_chat_template = false;
    // The architecture's keys (see parse_gguf_header for how one is chosen among several).
    std::optional<std::uint64_t> context_length;
    std::optional<std::uint64_t> embedding_length;
    std::optional<std::uint32_t> pooling_type;
    std::optional<std::uint64_t> block_count;
    std::optional<PerLayerCount> head_count;
    std::optional<PerLayerCount> head_count_kv;
    std::optional<std::uint64_t> key_length;
    std::optional<std::uint64_t> value_length;
    std::optional<std::uint64_t> full_attention_interval;

    bool operator==(const GgufHeaderInfo&) const = default;
};

// The parse can go on only once the first `bytes` bytes of the file are present.
struct GgufNeedsMore {
    std::uint64_t bytes = 0;
    bool operator==(const GgufNeedsMore&) const = default;
};

// Complete, needs more, or failed with a message such as "not a GGUF file (bad magic)".
using GgufParse = std::variant<GgufHeaderInfo, GgufNeedsMore, Error>;

// Parses `bytes`, a prefix of a GGUF file of any length (possibly the whole file). Never reads
// beyond it and does no input or output. The messages, with the values they name:
//   "not a GGUF file (bad magic)", "unsupported GGUF version 4 (expected 2 or 3)",
//   "implausible metadata_kv_count N" (above 1,000,000), "string length N too large",
//   "unknown value type C", "array length N too large", "unknown array element type C",
//   "array string too large", "offset overflow", "GGUF header has no general.architecture".
// An architecture key ("<arch>.context_length", ...) is taken from the first entry whose key is
// the architecture, a dot and the suffix; failing that, from the one entry with that suffix when
// there is exactly one. `general.name` and the other exact keys keep their last value.
GgufParse parse_gguf_header(std::string_view bytes);

// Reads the header of the local file `path`: a 2 MiB prefix first, growing in 2 MiB steps (or
// straight to what the parser asks for) up to 32 MiB, reading only the bytes still missing. Only a
// regular file is opened (a FIFO or a device named "x.gguf" is refused, never waited on).
// Errors: "opening GGUF <path>: <cause>", "reading GGUF header from <path>: <cause>",
// "invalid GGUF header for <path>: <parser's message>", "GGUF header for <path> is incomplete:
// needs N bytes but the file has only M", "GGUF header for <path> exceeds 32 MiB without
// completing".
Result<GgufHeaderInfo> read_gguf_header(const std::filesystem::path& path);

} // namespace ostrel::models

#pragma once

// Writes GGUF headers for tests, the fuzz seeds and the benchmarks: every value type, nested
// arrays, arrays declared longer than their bytes, keys and strings of any bytes (bad UTF-8 too).
//
//   auto bytes = testing::GgufWriter()
//                    .add("general.architecture", testing::gguf_string("llama"))
//                    .add("llama.block_count", testing::gguf_u32(40))
//                    .bytes();

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::testing {

// GGUF value type codes.
enum GgufType : std::uint32_t {
    kGgufU8 = 0,
    kGgufI8 = 1,
    kGgufU16 = 2,
    kGgufI16 = 3,
    kGgufU32 = 4,
    kGgufI32 = 5,
    kGgufF32 = 6,
    kGgufBool = 7,
    kGgufString = 8,
    kGgufArray = 9,
    kGgufU64 = 10,
    kGgufI64 = 11,
    kGgufF64 = 12,
};

// One value: its type code and its encoding without the code (what an array element is).
struct GgufValue {
    std::uint32_t type = 0;
    std::string payload;
};

GgufValue gguf_u8(std::uint8_t value);
GgufValue gguf_i8(std::int8_t value);
GgufValue gguf_u16(std::uint16_t value);
GgufValue gguf_i16(std::int16_t value);
GgufValue gguf_u32(std::uint32_t value);
GgufValue gguf_i32(std::int32_t value);
GgufValue gguf_f32(float value);
GgufValue gguf_bool(bool value);
GgufValue gguf_string(std::string_view bytes);
GgufValue gguf_u64(std::uint64_t value);
GgufValue gguf_i64(std::int64_t value);
GgufValue gguf_f64(double value);
// An array of `elements`, which must all be of `element_type`.
GgufValue gguf_array(std::uint32_t element_type, const std::vector<GgufValue>& elements);
// An array header that declares `count` elements followed by `payload` as its elements' bytes
// (fewer than declared, none, or the caller's own encoding).
GgufValue gguf_array_declared(std::uint32_t element_type, std::uint64_t count, std::string_view payload = {});
// Arrays of numbers, as the head-count lists are stored.
GgufValue gguf_u32_array(const std::vector<std::uint32_t>& values);
GgufValue gguf_i32_array(const std::vector<std::int32_t>& values);
GgufValue gguf_string_array(const std::vector<std::string>& values);

std::string gguf_le32(std::uint32_t value);
std::string gguf_le64(std::uint64_t value);

class GgufWriter {
public:
    explicit GgufWriter(std::uint32_t version = 3, std::uint64_t tensor_count = 0);

    GgufWriter& add(std::string_view key, const GgufValue& value);
    // An entry whose bytes after the key are `after_key` (a bad type code, a cut value).
    GgufWriter& add_raw(std::string_view key, std::string_view after_key);
    // Declares this key-value count instead of the number of entries added.
    GgufWriter& declare_kv_count(std::uint64_t count);

    std::string bytes() const;

private:
    std::uint32_t m_version;
    std::uint64_t m_tensor_count;
    std::uint64_t m_entries = 0;
    std::int64_t m_declared = -1;
    std::string m_body;
};

// The header of a small llama-shaped chat model: 40 layers, 8 key/value heads, key and value
// length 128 (163,840 bytes of KV cache per token).
std::string gguf_llama_header(std::string_view name = "Test Llama");

} // namespace ostrel::testing

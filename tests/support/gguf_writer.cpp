/*
 * Builds GGUF headers as byte strings in memory. Each value helper encodes its payload in
 * little-endian order and pairs it with a type code; the writer appends key, code and payload to
 * one body and puts the fixed fields in front when the bytes are asked for. Lengths and counts can
 * be declared apart from the real content, and nothing here checks that they agree.
 */
#include "support/gguf_writer.hpp"

#include <cstring>

namespace ostrel::testing {

namespace {

// Emits the lowest byte first: 300 (0x12C) at width 4 becomes 2C 01 00 00. Bits above the width
// are dropped.
std::string little_endian(std::uint64_t value, int width)
{
    std::string out;
    for (int byte_idx = 0; byte_idx < width; ++byte_idx)
        out += static_cast<char>((value >> (8 * byte_idx)) & 0xFF);
    return out;
}

template <class T>
std::uint64_t bits_of(T value)
{
    // Starts at zero because memcpy fills only sizeof value bytes. On a little-endian host a float
    // lands in the low four: 1.0f gives 0x3F800000, written as 00 00 80 3F. T must not be wider
    // than eight bytes.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof value);
    return bits;
}

// A 64-bit length, then the bytes with no terminator: "llama" takes 8 + 5 = 13 bytes.
std::string string_payload(std::string_view bytes) { return gguf_le64(bytes.size()) + std::string(bytes); }

} // namespace

std::string gguf_le32(std::uint32_t value) { return little_endian(value, 4); }
std::string gguf_le64(std::uint64_t value) { return little_endian(value, 8); }

GgufValue gguf_u8(std::uint8_t value) { return {kGgufU8, little_endian(value, 1)}; }
// The cast to the unsigned type of the same width keeps the bit pattern, so -1 is written as FF.
GgufValue gguf_i8(std::int8_t value) { return {kGgufI8, little_endian(static_cast<std::uint8_t>(value), 1)}; }
GgufValue gguf_u16(std::uint16_t value) { return {kGgufU16, little_endian(value, 2)}; }
GgufValue gguf_i16(std::int16_t value) { return {kGgufI16, little_endian(static_cast<std::uint16_t>(value), 2)}; }
GgufValue gguf_u32(std::uint32_t value) { return {kGgufU32, little_endian(value, 4)}; }
GgufValue gguf_i32(std::int32_t value) { return {kGgufI32, little_endian(static_cast<std::uint32_t>(value), 4)}; }
GgufValue gguf_f32(float value) { return {kGgufF32, little_endian(bits_of(value), 4)}; }
GgufValue gguf_bool(bool value) { return {kGgufBool, little_endian(value ? 1 : 0, 1)}; }
GgufValue gguf_string(std::string_view bytes) { return {kGgufString, string_payload(bytes)}; }
GgufValue gguf_u64(std::uint64_t value) { return {kGgufU64, little_endian(value, 8)}; }
GgufValue gguf_i64(std::int64_t value) { return {kGgufI64, little_endian(static_cast<std::uint64_t>(value), 8)}; }
GgufValue gguf_f64(double value) { return {kGgufF64, little_endian(bits_of(value), 8)}; }

GgufValue gguf_array(std::uint32_t element_type, const std::vector<GgufValue>& elements)
{
    std::string payload;
    // Only payloads are joined, since the array states its element type once. A nested array still
    // works: its payload begins with its own element type and count.
    for (const GgufValue& element : elements)
        payload += element.payload;
    return gguf_array_declared(element_type, elements.size(), payload);
}

GgufValue gguf_array_declared(std::uint32_t element_type, std::uint64_t count, std::string_view payload)
{
    // Element type (4 bytes), count (8), then the elements: two u32 values make 4 + 8 + 8 = 20
    // bytes.
    return {kGgufArray, gguf_le32(element_type) + gguf_le64(count) + std::string(payload)};
}

GgufValue gguf_u32_array(const std::vector<std::uint32_t>& values)
{
    std::vector<GgufValue> elements;
    for (auto value : values)
        elements.push_back(gguf_u32(value));
    return gguf_array(kGgufU32, elements);
}

GgufValue gguf_i32_array(const std::vector<std::int32_t>& values)
{
    std::vector<GgufValue> elements;
    for (auto value : values)
        elements.push_back(gguf_i32(value));
    return gguf_array(kGgufI32, elements);
}

GgufValue gguf_string_array(const std::vector<std::string>& values)
{
    // Strings differ in length, so each carries its own length prefix inside the array.
    std::string payload;
    for (const auto& value : values)
        payload += string_payload(value);
    return gguf_array_declared(kGgufString, values.size(), payload);
}

GgufWriter::GgufWriter(std::uint32_t version, std::uint64_t tensor_count)
    : m_version(version), m_tensor_count(tensor_count)
{
}

GgufWriter& GgufWriter::add(std::string_view key, const GgufValue& value)
{
    // The type code goes between key and payload here, which is why add_raw expects its caller to
    // supply that code.
    return add_raw(key, gguf_le32(value.type) + value.payload);
}

GgufWriter& GgufWriter::add_raw(std::string_view key, std::string_view after_key)
{
    // Entries are appended in call order and a repeated key is kept as a second entry.
    m_body += string_payload(key);
    m_body += after_key;
    ++m_entries;
    return *this;
}

GgufWriter& GgufWriter::declare_kv_count(std::uint64_t count)
{
    m_declared = static_cast<std::int64_t>(count);
    return *this;
}

std::string GgufWriter::bytes() const
{
    // A negative m_declared means no count was declared, so a declared 0 is honoured even when
    // entries follow.
    const std::uint64_t count = m_declared >= 0 ? static_cast<std::uint64_t>(m_declared) : m_entries;
    // The fixed part is 4 + 4 + 8 + 8 = 24 bytes, then the entries. No tensor records follow,
    // whatever tensor count is given.
    return "GGUF" + gguf_le32(m_version) + gguf_le64(m_tensor_count) + gguf_le64(count) + m_body;
}

std::string gguf_llama_header(std::string_view name)
{
    // The sizes agree with each other: 4096 / 32 heads = 128, the key and value length. The cache
    // holds 40 * 8 * (128 + 128) = 81,920 numbers per token, or 163,840 bytes at two bytes each.
    return GgufWriter()
        .add("general.architecture", gguf_string("llama"))
        .add("general.name", gguf_string(name))
        .add("general.file_type", gguf_u32(15))
        .add("llama.context_length", gguf_u32(8192))
        .add("llama.embedding_length", gguf_u32(4096))
        .add("llama.block_count", gguf_u32(40))
        .add("llama.attention.head_count", gguf_u32(32))
        .add("llama.attention.head_count_kv", gguf_u32(8))
        .add("llama.attention.key_length", gguf_u32(128))
        .add("llama.attention.value_length", gguf_u32(128))
        .add("tokenizer.ggml.model", gguf_string("llama"))
        .bytes();
}

} // namespace ostrel::testing

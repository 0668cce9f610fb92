#include "models/gguf_header.hpp"

#include <array>
#include <cstring>

#include "util/str_cat.hpp"
#include "util/utf8.hpp"

namespace ostrel::models {

std::optional<std::uint64_t> PerLayerCount::at(std::uint64_t layer) const
{
    if (const auto* single = std::get_if<std::uint64_t>(&value))
        return *single;
    const auto& list = std::get<std::vector<std::uint64_t>>(value);
    if (layer < list.size())
        return list[layer];
    return std::nullopt;
}

namespace {

enum ValueType : std::uint32_t {
    kU8 = 0,
    kI8 = 1,
    kU16 = 2,
    kI16 = 3,
    kU32 = 4,
    kI32 = 5,
    kF32 = 6,
    kBool = 7,
    kString = 8,
    kArray = 9,
    kU64 = 10,
    kI64 = 11,
    kF64 = 12,
};
constexpr std::uint32_t kLastType = kF64;

// Bytes of one value of a fixed-size type; 0 for strings and arrays.
std::uint64_t fixed_width(std::uint32_t type)
{
    switch (type) {
    case kU8: case kI8: case kBool: return 1;
    case kU16: case kI16: return 2;
    case kU32: case kI32: case kF32: return 4;
    case kU64: case kI64: case kF64: return 8;
    default: return 0;
    }
}

bool is_integer_type(std::uint32_t type)
{
    return type <= kI32 || type == kU64 || type == kI64;
}

bool is_signed_type(std::uint32_t type) { return type == kI8 || type == kI16 || type == kI32 || type == kI64; }

std::uint64_t load_le(const char* data, std::uint64_t width)
{
    std::uint64_t value = 0;
    for (std::uint64_t byte_idx = 0; byte_idx < width; ++byte_idx)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(data[byte_idx])) << (8 * byte_idx);
    return value;
}

// An integer of `type` stored in `width` little-endian bytes, as a usable count: unsigned values
// as they are, signed ones when not negative; none for a negative value.
std::optional<std::uint64_t> usable_integer(std::uint32_t type, const char* data)
{
    const std::uint64_t width = fixed_width(type);
    const std::uint64_t raw = load_le(data, width);
    if (!is_signed_type(type))
        return raw;
    const std::uint64_t sign_bit = std::uint64_t{1} << (8 * width - 1);
    if (raw & sign_bit)
        return std::nullopt;
    return raw;
}

// The suffixes of the architecture's keys, in the order of the fields they fill.
enum Suffix : std::size_t {
    kContextLength,
    kEmbeddingLength,
    kPoolingType,
    kBlockCount,
    kKeyLength,
    kValueLength,
    kFullAttentionInterval,
    kHeadCount,
    kHeadCountKv,
    kSuffixCount,
};
constexpr std::array<std::string_view, kSuffixCount> kSuffixes = {
    ".context_length",        ".embedding_length",    ".pooling_type",
    ".block_count",           ".attention.key_length", ".attention.value_length",
    ".full_attention_interval", ".attention.head_count", ".attention.head_count_kv",
};

// A value of a key: what filing needs of it.
struct Value {
    enum class Kind : std::uint8_t { Other, Unsigned, Signed, Text, HeadList };
    Kind kind = Kind::Other;
    std::uint64_t number = 0;   // Unsigned, or Signed when not negative
    bool negative = false;      // Signed
    std::string_view bytes;     // Text: the raw string; HeadList: the elements as stored
    std::uint32_t element_type = 0;
    std::uint64_t element_count = 0;
};

// One entry that may fill an architecture field: its key and value as they lie in the input.
// Nothing is copied until the field is chosen, so the candidates cost a few words each.
struct Candidate {
    std::string_view key;
    Value value;
};

std::string text_of(std::string_view raw)
{
    return utf8::is_valid(raw) ? std::string(raw) : utf8::to_valid_lossy(raw);
}

std::optional<PerLayerCount> per_layer_count(const Value& value)
{
    if (value.kind == Value::Kind::Unsigned || value.kind == Value::Kind::Signed)
        return PerLayerCount{value.number};
    std::vector<std::uint64_t> counts;
    const std::uint64_t width = fixed_width(value.element_type);
    counts.reserve(value.element_count);
    for (std::uint64_t element_idx = 0; element_idx < value.element_count; ++element_idx)
        counts.push_back(load_le(value.bytes.data() + element_idx * width, width));
    return PerLayerCount{std::move(counts)};
}

class HeaderParser {
public:
    explicit HeaderParser(std::string_view bytes) : m_bytes(bytes) {}

    GgufParse run()
    {
        if (m_bytes.size() < 4)
            return GgufNeedsMore{4};
        if (m_bytes.substr(0, 4) != "GGUF")
            return Error("not a GGUF file (bad magic)");
        m_pos = 4;
        auto version = read_u32();
        if (!version)
            return stopped();
        if (*version != 2 && *version != 3)
            return Error::make("unsupported GGUF version ", *version, " (expected 2 or 3)");
        if (!take(8)) // the tensor count, never used
            return stopped();
        auto kv_count = read_u64();
        if (!kv_count)
            return stopped();
        if (*kv_count > kGgufMaxKvCount)
            return Error::make("implausible metadata_kv_count ", *kv_count);
        for (std::uint64_t entry_idx = 0; entry_idx < *kv_count; ++entry_idx)
            if (!read_entry())
                return stopped();
        return finish();
    }

private:
    // --- Reading primitives: each returns false (or none) once the parse must stop, with the
    // --- outcome in m_stop.

    bool stop_with(GgufParse outcome)
    {
        m_stop.emplace(std::move(outcome));
        return false;
    }

    GgufParse stopped() { return std::move(*m_stop); }

    // The position `count` bytes further on, or the overflow error.
    std::optional<std::uint64_t> position_after(std::uint64_t count)
    {
        if (count > UINT64_MAX - m_pos) {
            stop_with(Error("offset overflow"));
            return std::nullopt;
        }
        return m_pos + count;
    }

    // The next `count` bytes, which must be present.
    std::optional<std::string_view> take(std::uint64_t count)
    {
        auto end = position_after(count);
        if (!end)
            return std::nullopt;
        if (*end > m_bytes.size()) {
            stop_with(GgufNeedsMore{*end});
            return std::nullopt;
        }
        std::string_view run = m_bytes.substr(m_pos, count);
        m_pos = *end;
        return run;
    }

    // Steps over `count` bytes without looking at them; they need not be present (the next read
    // asks for what it needs).
    bool skip(std::uint64_t count)
    {
        auto end = position_after(count);
        if (!end)
            return false;
        m_pos = *end;
        return true;
    }

    std::optional<std::uint32_t> read_u32()
    {
        auto run = take(4);
        if (!run)
            return std::nullopt;
        return static_cast<std::uint32_t>(load_le(run->data(), 4));
    }

    std::optional<std::uint64_t> read_u64()
    {
        auto run = take(8);
        if (!run)
            return std::nullopt;
        return load_le(run->data(), 8);
    }

    // A string's bytes (length-checked before they are read).
    std::optional<std::string_view> read_string()
    {
        auto length = read_u64();
        if (!length)
            return std::nullopt;
        if (*length > kGgufMaxStringLength) {
            stop_with(Error::make("string length ", *length, " too large"));
            return std::nullopt;
        }
        return take(*length);
    }

    // --- Entries.

    bool read_entry()
    {
        auto key = read_string();
        if (!key)
            return false;
        auto type = read_u32();
        if (!type)
            return false;
        Value value;
        const bool head_count_key = key->ends_with(kSuffixes[kHeadCount]) || key->ends_with(kSuffixes[kHeadCountKv]);
        if (*type == kArray && head_count_key) {
            if (!read_head_count_list(value))
                return false;
        } else if (!read_value(*type, value)) {
            return false;
        }
        file(*key, value);
        return true;
    }

    bool read_value(std::uint32_t type, Value& value)
    {
        if (type > kLastType)
            return stop_with(Error::make("unknown value type ", type));
        if (type == kString) {
            auto text = read_string();
            if (!text)
                return false;
            value.kind = Value::Kind::Text;
            value.bytes = *text;
            return true;
        }
        if (type == kArray) {
            auto element_type = read_u32();
            if (!element_type)
                return false;
            auto count = read_u64();
            if (!count)
                return false;
            return skip_array(*element_type, *count);
        }
        auto run = take(fixed_width(type));
        if (!run)
            return false;
        if (is_integer_type(type)) {
            auto number = usable_integer(type, run->data());
            value.kind = is_signed_type(type) ? Value::Kind::Signed : Value::Kind::Unsigned;
            value.negative = !number;
            value.number = number.value_or(0);
        }
        return true;
    }

    // A head-count array: held when it is a list of at most 4,096 integers, none negative;
    // otherwise stepped over and left as no value.
    bool read_head_count_list(Value& value)
    {
        auto element_type = read_u32();
        if (!element_type)
            return false;
        auto count = read_u64();
        if (!count)
            return false;
        if (!is_integer_type(*element_type) || *count > kGgufMaxHeadCountList)
            return skip_array(*element_type, *count);
        const std::uint64_t width = fixed_width(*element_type);
        auto elements = take(width * *count);
        if (!elements)
            return false;
        for (std::uint64_t element_idx = 0; element_idx < *count; ++element_idx)
            if (!usable_integer(*element_type, elements->data() + element_idx * width))
                return true; // a negative count: the whole list is unusable
        value.kind = Value::Kind::HeadList;
        value.bytes = *elements;
        value.element_type = *element_type;
        value.element_count = *count;
        return true;
    }

    bool check_array(std::uint32_t element_type, std::uint64_t count)
    {
        if (count > kGgufMaxArrayLength)
            return stop_with(Error::make("array length ", count, " too large"));
        if (element_type > kLastType)
            return stop_with(Error::make("unknown array element type ", element_type));
        return true;
    }

    // Steps over an array's elements. Nested arrays are followed with a stack of the arrays still
    // open, never by recursion; every nested array takes 12 bytes of input, so the stack is bounded
    // by the input's size.
    bool skip_array(std::uint32_t element_type, std::uint64_t count)
    {
        if (!check_array(element_type, count))
            return false;
        struct Open {
            std::uint32_t element_type;
            std::uint64_t remaining;
        };
        std::vector<Open> open{{element_type, count}};
        while (!open.empty()) {
            Open& top = open.back();
            if (top.remaining == 0) {
                open.pop_back();
                continue;
            }
            if (const std::uint64_t width = fixed_width(top.element_type)) {
                // At most 2^28 elements of 8 bytes: the product cannot overflow.
                if (!skip(width * top.remaining))
                    return false;
                top.remaining = 0;
            } else if (top.element_type == kString) {
                --top.remaining;
                auto length = read_u64();
                if (!length)
                    return false;
                if (*length > kGgufMaxStringLength)
                    return stop_with(Error("array string too large"));
                if (!skip(*length))
                    return false;
            } else {
                --top.remaining;
                auto nested_type = read_u32();
                if (!nested_type)
                    return false;
                auto nested_count = read_u64();
                if (!nested_count)
                    return false;
                if (!check_array(*nested_type, *nested_count))
                    return false;
                open.push_back({*nested_type, *nested_count}); // `top` is not used after this
            }
        }
        return true;
    }

    // --- Filing and resolving.

    void file(std::string_view key, const Value& value)
    {
        if (key == "general.architecture") {
            if (value.kind == Value::Kind::Text)
                m_architecture = value.bytes;
            return;
        }
        if (key == "general.name") {
            if (value.kind == Value::Kind::Text)
                m_name = value.bytes;
            return;
        }
        if (key == "tokenizer.ggml.model") {
            if (value.kind == Value::Kind::Text)
                m_tokenizer_model = value.bytes;
            return;
        }
        if (key == "tokenizer.chat_template") {
            if (value.kind == Value::Kind::Text)
                m_has_chat_template = !value.bytes.empty();
            return;
        }
        if (key == "general.file_type") {
            if (value.kind == Value::Kind::Unsigned) {
                if (value.number <= UINT32_MAX)
                    m_file_type = static_cast<std::uint32_t>(value.number);
                else
                    m_file_type.reset();
            }
            return;
        }
        for (std::size_t suffix_idx = 0; suffix_idx < kSuffixCount; ++suffix_idx) {
            if (!key.ends_with(kSuffixes[suffix_idx]))
                continue;
            const bool number = value.kind == Value::Kind::Unsigned
                || (value.kind == Value::Kind::Signed && !value.negative);
            const bool list = value.kind == Value::Kind::HeadList;
            if (number || (list && suffix_idx >= kHeadCount))
                m_candidates[suffix_idx].push_back({key, value});
            return; // ".attention.head_count_kv" does not also end with ".attention.head_count"
        }
    }

    // The value of the suffix's field: the first candidate whose key is the architecture's own,
    // else the only candidate.
    const Value* choose(std::size_t suffix_idx, const std::string& architecture) const
    {
        const auto& candidates = m_candidates[suffix_idx];
        if (!architecture.empty()) {
            const std::string wanted = str_cat(architecture, kSuffixes[suffix_idx]);
            for (const Candidate& candidate : candidates)
                if (text_of(candidate.key) == wanted)
                    return &candidate.value;
        }
        if (candidates.size() == 1)
            return &candidates.front().value;
        return nullptr;
    }

    std::optional<std::uint64_t> number(std::size_t suffix_idx, const std::string& architecture) const
    {
        const Value* value = choose(suffix_idx, architecture);
        if (!value)
            return std::nullopt;
        return value->number;
    }

    GgufParse finish()
    {
        GgufHeaderInfo info;
        if (m_architecture)
            info.architecture = text_of(*m_architecture);
        if (m_name)
            info.name = text_of(*m_name);
        if (m_tokenizer_model)
            info.tokenizer_model = text_of(*m_tokenizer_model);
        info.file_type = m_file_type;
        info.has_chat_template = m_has_chat_template;
        const std::string& arch = info.architecture;
        info.context_length = number(kContextLength, arch);
        info.embedding_length = number(kEmbeddingLength, arch);
        if (auto pooling = number(kPoolingType, arch); pooling && *pooling <= UINT32_MAX)
            info.pooling_type = static_cast<std::uint32_t>(*pooling);
        info.block_count = number(kBlockCount, arch);
        info.key_length = number(kKeyLength, arch);
        info.value_length = number(kValueLength, arch);
        info.full_attention_interval = number(kFullAttentionInterval, arch);
        if (const Value* heads = choose(kHeadCount, arch))
            info.head_count = per_layer_count(*heads);
        if (const Value* heads = choose(kHeadCountKv, arch))
            info.head_count_kv = per_layer_count(*heads);
        if (info.architecture.empty())
            return Error("GGUF header has no general.architecture");
        return info;
    }

    std::string_view m_bytes;
    std::uint64_t m_pos = 0;
    std::optional<GgufParse> m_stop;

    std::optional<std::string_view> m_architecture;
    std::optional<std::string_view> m_name;
    std::optional<std::string_view> m_tokenizer_model;
    std::optional<std::uint32_t> m_file_type;
    bool m_has_chat_template = false;
    std::array<std::vector<Candidate>, kSuffixCount> m_candidates;
};

} // namespace

GgufParse parse_gguf_header(std::string_view bytes) { return HeaderParser(bytes).run(); }

} // namespace ostrel::models

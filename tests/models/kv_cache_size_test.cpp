// The KV-cache arithmetic and the display name, as tables.

#include <gtest/gtest.h>

#include "models/kv_cache_size.hpp"
#include "models/model_display_name.hpp"

namespace ostrel::models {
namespace {

using List = std::vector<std::uint64_t>;

// One row's header fields, in the order the rows give them. The last two default to absent, so a
// row that gives both lengths can stop after five values; a row that sets only the interval must
// still write std::nullopt in the embedding place.
struct Shape {
    std::optional<std::uint64_t> blocks;
    std::optional<PerLayerCount> heads;
    std::optional<PerLayerCount> kv_heads;
    std::optional<std::uint64_t> key_length;
    std::optional<std::uint64_t> value_length;
    std::optional<std::uint64_t> embedding = std::nullopt;
    std::optional<std::uint64_t> interval = std::nullopt;
};

GgufHeaderInfo header(const Shape& shape)
{
    GgufHeaderInfo info;
    info.architecture = "llama";
    info.block_count = shape.blocks;
    info.head_count = shape.heads;
    info.head_count_kv = shape.kv_heads;
    info.key_length = shape.key_length;
    info.value_length = shape.value_length;
    info.embedding_length = shape.embedding;
    info.full_attention_interval = shape.interval;
    return info;
}

// A single count stands for all layers; list() below gives one count per layer, with a zero for a
// layer that adds nothing.
PerLayerCount one(std::uint64_t count) { return PerLayerCount{count}; }
PerLayerCount list(List counts) { return PerLayerCount{std::move(counts)}; }

TEST(KvBytesPerToken, Table)
{
    // 2^62, chosen for the edge: two of them sum to 2^63, which is refused, while one less gives
    // 2^63 - 1, and twice that, 2^64 - 2, still fits in 64 bits.
    constexpr std::uint64_t kBig = std::uint64_t{1} << 62;
    struct Case {
        const char* name;
        Shape shape;
        std::optional<std::uint64_t> expected;
    };
    // A figure is the kv heads summed over the counted layers, times both lengths together, times
    // 2: 40 * 8 * 256 * 2 = 163'840. An absent length is embedding / heads, 4096 / 64 = 64. With
    // an interval only each n-th layer counts, so 32 layers at interval 4 give 8. With interval 5
    // a list of five serves 6 layers, where only the fifth counts, but not 10, where the tenth is
    // needed. The overflow row reaches 2 * 2^20 * 2^42 * 2 = 2^64.
    const Case cases[] = {
        {"40 layers, 8 kv heads, 128 + 128", {40, one(32), one(8), 128, 128}, 163'840},
        {"interval 4 counts every fourth layer", {32, one(16), one(4), 256, 256, std::nullopt, 4}, 32'768},
        {"lengths derived from the embedding width", {24, one(64), one(8), std::nullopt, std::nullopt, 4096}, 49'152},
        {"only head_count", {32, one(32), std::nullopt, std::nullopt, std::nullopt, 4096}, 524'288},
        {"derived from the first non-zero listed head count", {2, list({0, 32}), one(8), std::nullopt, std::nullopt, 4096}, 2 * 8 * 256 * 2},
        {"listed kv heads of zero add nothing", {3, one(32), list({0, 0, 8}), 128, 128}, 8 * 256 * 2},
        {"no block count", {std::nullopt, one(32), one(8), 128, 128}, std::nullopt},
        {"zero blocks", {0, one(32), one(8), 128, 128}, std::nullopt},
        {"no head counts", {40, std::nullopt, std::nullopt, 128, 128}, std::nullopt},
        {"kv list shorter than the layers", {48, one(32), list(List(40, 8)), 128, 128}, std::nullopt},
        {"short list whose missing layers are not counted", {6, one(32), list({1, 2, 3, 4, 5}), 1, 1, std::nullopt, 5}, 5 * 2 * 2},
        {"short list missing a counted layer", {10, one(32), list({1, 2, 3, 4, 5}), 1, 1, std::nullopt, 5}, std::nullopt},
        {"derived length without head_count", {40, std::nullopt, one(8), std::nullopt, 128, 4096}, std::nullopt},
        {"derived length without embedding width", {40, one(32), one(8), 128, std::nullopt}, std::nullopt},
        {"listed head counts all zero", {2, list({0, 0}), one(8), std::nullopt, std::nullopt, 4096}, std::nullopt},
        {"interval 0", {32, one(32), one(8), 128, 128, std::nullopt, 0}, std::nullopt},
        {"interval beyond the layers", {32, one(32), one(8), 128, 128, std::nullopt, 33}, std::nullopt},
        {"lengths summing to 2^63", {1, one(1), one(1), kBig, kBig}, std::nullopt},
        {"lengths just below", {1, one(1), one(1), kBig - 1, kBig}, (2 * kBig - 1) * 2},
        {"product overflows", {2, one(1u << 20), one(1u << 20), kBig >> 20, 0}, std::nullopt},
        {"a huge block count costs nothing", {std::uint64_t{1} << 40, one(1), one(1), 1, 1}, (std::uint64_t{1} << 40) * 4},
        {"zero total", {4, one(32), one(0), 128, 128}, std::nullopt},
    };
    // The row's name is printed on a mismatch, as the numbers alone would not tell which rule
    // broke. A missing result is compared like a number, so zero totals must come back as
    // std::nullopt and not as 0.
    for (const Case& test : cases)
        EXPECT_EQ(kv_bytes_per_token(header(test.shape)), test.expected) << test.name;
}

TEST(ModelDisplayName, Table)
{
    struct Case {
        std::optional<std::string> name;
        const char* fallback;
        const char* expected;
    };
    // White space is trimmed at both ends, also beyond ASCII, and a name left blank counts as
    // absent. The fallback keeps what follows its last slash and loses a final -GGUF or -gguf; the
    // mixed-case -Gguf stays. The result may be empty, as for "owner/".
    const Case cases[] = {
        {"  Qwen3.5 9B Instruct \t", "x/y", "Qwen3.5 9B Instruct"},
        {"\xE2\x80\x83 Bielik \xC2\xA0", "x/y", "Bielik"},
        {" \t ", "unsloth/Qwen3.5-9B-GGUF", "Qwen3.5-9B"},
        {std::nullopt, "unsloth/Qwen3.5-9B-GGUF", "Qwen3.5-9B"},
        {std::nullopt, "gpustack/bge-m3-gguf", "bge-m3"},
        {std::nullopt, "gpustack/bge-m3-Gguf", "bge-m3-Gguf"},
        {std::nullopt, "bge-m3-GGUF", "bge-m3"},
        {std::nullopt, "owner/", ""},
        {std::nullopt, "owner/-GGUF", ""},
        {std::nullopt, "a/b/c", "c"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(model_display_name(test.name, test.fallback), test.expected) << test.fallback;
}

} // namespace
} // namespace ostrel::models

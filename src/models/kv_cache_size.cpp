/*
 * Works out the cache bytes per token by arithmetic on the header's fields alone, giving no value
 * as soon as an input is missing or a step overflows. kv_bytes_per_token first settles the key and
 * value lengths through head_length, which may fall back on first_head_count, then multiplies them
 * by the key/value head counts of the counted layers.
 */
#include "models/kv_cache_size.hpp"

#include <algorithm>

namespace ostrel::models {

namespace {

// The first non-zero head count among layers 0 to block_count - 1.
std::optional<std::uint64_t> first_head_count(const PerLayerCount& heads, std::uint64_t block_count)
{
    if (const auto* single = std::get_if<std::uint64_t>(&heads.value)) {
        if (*single == 0)
            return std::nullopt;
        return *single;
    }
    const auto& list = std::get<std::vector<std::uint64_t>>(heads.value);
    // List entries past block_count are ignored. Zeros are passed over because the result is a
    // divisor in head_length: {0, 8, 8} gives 8.
    const std::uint64_t layers = std::min<std::uint64_t>(block_count, list.size());
    for (std::uint64_t layer = 0; layer < layers; ++layer)
        if (list[layer] != 0)
            return list[layer];
    return std::nullopt;
}

// A declared length wins. Otherwise the embedding length is divided by `head_count`, not
// `head_count_kv`, rounding down: 4096 with 32 heads gives 128.
std::optional<std::uint64_t> head_length(const std::optional<std::uint64_t>& given, const GgufHeaderInfo& header,
                                         std::uint64_t block_count)
{
    if (given)
        return given;
    if (!header.head_count || !header.embedding_length)
        return std::nullopt;
    auto heads = first_head_count(*header.head_count, block_count);
    if (!heads)
        return std::nullopt;
    return *header.embedding_length / *heads;
}

} // namespace

std::optional<std::uint64_t> kv_bytes_per_token(const GgufHeaderInfo& header)
{
    if (!header.block_count || *header.block_count == 0)
        return std::nullopt;
    const std::uint64_t block_count = *header.block_count;
    const std::optional<PerLayerCount>& kv_heads = header.head_count_kv ? header.head_count_kv : header.head_count;
    if (!kv_heads)
        return std::nullopt;
    auto key_length = head_length(header.key_length, header, block_count);
    if (!key_length)
        return std::nullopt;
    auto value_length = head_length(header.value_length, header, block_count);
    if (!value_length)
        return std::nullopt;
    const std::uint64_t interval = header.full_attention_interval.value_or(1);
    if (interval == 0)
        return std::nullopt;
    std::uint64_t lengths = 0;
    // The sum must stay below 2^63 so that doubling it below still fits 64 bits.
    if (__builtin_add_overflow(*key_length, *value_length, &lengths) || lengths >= (std::uint64_t{1} << 63))
        return std::nullopt;
    const std::uint64_t bytes_per_head = 2 * lengths;

    // The counted layers are i = interval - 1, 2 * interval - 1, ... below block_count. Summed in
    // closed form for a single count, so a huge block_count costs nothing.
    std::uint64_t total = 0;
    if (const auto* single = std::get_if<std::uint64_t>(&kv_heads->value)) {
        // With 26 layers and an interval of 6, 26 / 6 = 4 layers count: 5, 11, 17 and 23. With 32
        // layers, an interval of 1, 8 heads and lengths of 128 each, the total is 8 * 512 * 32 =
        // 131,072 bytes.
        const std::uint64_t counted = block_count / interval;
        std::uint64_t per_layer = 0;
        if (__builtin_mul_overflow(*single, bytes_per_head, &per_layer) || __builtin_mul_overflow(per_layer, counted, &total))
            return std::nullopt;
    } else {
        const auto& list = std::get<std::vector<std::uint64_t>>(kv_heads->value);
        // A counted layer beyond the list's end has no head count.
        if (block_count > list.size() && block_count / interval > list.size() / interval)
            return std::nullopt;
        for (std::uint64_t layer = interval - 1; layer < block_count && layer < list.size(); layer += interval) {
            std::uint64_t layer_bytes = 0;
            if (__builtin_mul_overflow(list[layer], bytes_per_head, &layer_bytes) ||
                __builtin_add_overflow(total, layer_bytes, &total))
                return std::nullopt;
            if (layer > UINT64_MAX - interval)
                break;
        }
    }
    // Also reached when the interval exceeds block_count, as no layer is counted then.
    if (total == 0)
        return std::nullopt;
    return total;
}

} // namespace ostrel::models

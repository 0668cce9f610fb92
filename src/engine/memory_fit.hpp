#pragma once

// Memory arithmetic for deciding whether a model fits this computer: the estimate of what a model
// needs when served with a given context, the load-time verdict, and the record with its colour
// badge shown beside a model. Pure: callers supply the figures. Every quantity is f32 GB with one
// GB = 2^30 bytes; a weight size from a parameter count is billions x bits / 8, taken as GB.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ostrel::engine {

inline constexpr float kBytesPerGb = 1073741824.0F; // 2^30

// Bits per weight of a quantisation name ("Q4_K_M" 4.5), found by substring in its upper-case form.
float bits_per_weight(std::string_view quant);

// Weights (the file size only when an active parameter count is given and the size is known,
// else from the parameter count) + KV cache (exact when the bytes per token are known, else
// 0.5 GB per 1,024 tokens per 7 billion parameters) + 1.5 GB.
float estimate_memory_gb(float params_b, std::optional<float> active_params_b, std::uint64_t size_bytes,
                         std::string_view quant, std::optional<std::uint64_t> kv_bytes_per_token,
                         std::uint32_t context_tokens);

struct MemoryFitVerdict {
    enum class Kind : std::uint8_t { Refuse, Tight, Fits };
    Kind kind = Kind::Fits;
    std::string message; // empty for Fits
};

// Refuse when the weights and 1.5 GB exceed the total; Tight when the estimate exceeds the total
// or what is free now; else Fits. Comparisons are strict, so a NaN fits.
MemoryFitVerdict check_memory_fit(float weights_gb, float estimate_gb, float total_gb, float available_gb);

enum class MemoryBadge : std::uint8_t { Green, Yellow, Orange, Red };

struct MemoryFit {
    float required_gb = 0; // rounded to one decimal
    float available_gb = 0;
    MemoryBadge badge = MemoryBadge::Red;
};

// The badge from the unrounded ratio (<= 0.7 green, <= 0.9 yellow, <= 1.0 orange, else red; red
// when nothing is available), the two figures rounded to 0.1, halves away from zero.
MemoryFit make_memory_fit(float required_gb, float available_gb);

// "green", "yellow", "orange" or "red".
std::string_view serialize_memory_badge(MemoryBadge badge);
// {"required_gb", "available_gb", "badge"}: the shortest text that reads back as the same f32,
// null for a value that is not finite.
nlohmann::ordered_json serialize_memory_fit(const MemoryFit& fit);

// A float as the JSON number whose text is the shortest that reads back as the same f32 (null
// when not finite).
nlohmann::ordered_json f32_json(float value);

} // namespace ostrel::engine

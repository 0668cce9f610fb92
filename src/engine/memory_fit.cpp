/*
 * Turns model figures into a memory estimate, a load verdict and a badge record for display. The
 * quantisation name gives the bits per weight, which feed the estimate when the file size cannot
 * be used; the verdict then compares the results with the computer's memory. The badge path is
 * separate and ends in JSON. The functions share no changing state and can be called in any order.
 */
#include "engine/memory_fit.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

#include <fmt/format.h>

namespace ostrel::engine {

float bits_per_weight(std::string_view quant)
{
    std::string upper(quant);
    for (auto& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    // The first match wins. "FP16" needs its own entry because "F16" is not a substring of it,
    // while "BF16" is caught by "F16". A name without a match gets 5.0.
    static constexpr std::array<std::pair<std::string_view, float>, 6> kTable = {{
        {"F16", 16.0F}, {"FP16", 16.0F}, {"Q8", 8.5F}, {"Q6", 6.5F}, {"Q5", 5.5F}, {"Q4", 4.5F},
    }};
    for (const auto& [needle, bits] : kTable)
        if (upper.find(needle) != std::string::npos)
            return bits;
    return 5.0F;
}

float estimate_memory_gb(float params_b, std::optional<float> active_params_b, std::uint64_t size_bytes,
                         std::string_view quant, std::optional<std::uint64_t> kv_bytes_per_token,
                         std::uint32_t context_tokens)
{
    float weights = active_params_b && size_bytes > 0 ? static_cast<float>(size_bytes) / kBytesPerGb
                                                      : bits_per_weight(quant) * params_b * 0.125F;
    // With 229,376 bytes per token and 8,192 tokens the exact branch gives 1.75 GB. Without that
    // figure a 7 billion model gets 7 / 7 x 8 x 0.5 = 4 GB, and an active count replaces the full
    // one in that formula.
    float kv = 0;
    if (kv_bytes_per_token)
        kv = static_cast<float>(static_cast<double>(context_tokens) * static_cast<double>(*kv_bytes_per_token) /
                                1073741824.0);
    else
        kv = active_params_b.value_or(params_b) / 7.0F * (static_cast<float>(context_tokens) / 1024.0F) * 0.5F;
    return weights + kv + 1.5F;
}

MemoryFitVerdict check_memory_fit(float weights_gb, float estimate_gb, float total_gb, float available_gb)
{
    using Kind = MemoryFitVerdict::Kind;
    // The refusal is tested first because it stops the load, while Tight merely warns. On an 8 GB
    // computer, weights of 7 make 8.5 and are refused; weights of 6 with an estimate of 9 pass
    // this test and come out Tight.
    if (weights_gb + 1.5F > total_gb)
        return {Kind::Refuse, fmt::format("This model needs about {:.1f} GB of memory just to load its weights; this "
                                          "computer has {:.1f} GB. Choose a smaller model.",
                                          weights_gb + 1.5F, total_gb)};
    if (estimate_gb > total_gb)
        return {Kind::Tight, fmt::format("estimated {:.1f} GB with the KV cache exceeds the {:.1f} GB total; the KV "
                                         "term is an upper bound or a heuristic, so the load is attempted",
                                         estimate_gb, total_gb)};
    if (estimate_gb > available_gb)
        return {Kind::Tight, fmt::format("needs about {:.1f} GB, {:.1f} GB of {:.1f} GB free right now", estimate_gb,
                                         available_gb, total_gb)};
    return {Kind::Fits, {}};
}

MemoryFit make_memory_fit(float required_gb, float available_gb)
{
    MemoryBadge badge = MemoryBadge::Red;
    // Zero, negative or NaN memory skips the division and keeps the badge red.
    if (available_gb > 0) {
        float ratio = required_gb / available_gb;
        if (ratio <= 0.7F)
            badge = MemoryBadge::Green;
        else if (ratio <= 0.9F)
            badge = MemoryBadge::Yellow;
        else if (ratio <= 1.0F)
            badge = MemoryBadge::Orange;
    }
    auto round_tenth = [](float value) { return std::round(value * 10.0F) / 10.0F; };
    // Rounding comes after the badge is chosen, so 7.04 of 10 GB is yellow at a ratio of 0.704
    // although it is shown as 7.0.
    return {round_tenth(required_gb), round_tenth(available_gb), badge};
}

std::string_view serialize_memory_badge(MemoryBadge badge)
{
    switch (badge) {
    case MemoryBadge::Green: return "green";
    case MemoryBadge::Yellow: return "yellow";
    case MemoryBadge::Orange: return "orange";
    case MemoryBadge::Red: break;
    }
    return "red";
}

nlohmann::ordered_json f32_json(float value)
{
    if (!std::isfinite(value))
        return nullptr;
    // The shortest f32 text, read as a double, prints back as that same text.
    char text[32];
    // Converting 0.1F straight to double would print as 0.10000000149011612; the detour through
    // text gives 0.1. One byte of the buffer is held back for the terminator that strtod needs.
    auto [end, error] = std::to_chars(text, text + sizeof text - 1, value);
    *end = '\0';
    return std::strtod(text, nullptr);
}

nlohmann::ordered_json serialize_memory_fit(const MemoryFit& fit)
{
    // The ordered type keeps the keys in the order of insertion.
    nlohmann::ordered_json out;
    out["required_gb"] = f32_json(fit.required_gb);
    out["available_gb"] = f32_json(fit.available_gb);
    out["badge"] = serialize_memory_badge(fit.badge);
    return out;
}

} // namespace ostrel::engine

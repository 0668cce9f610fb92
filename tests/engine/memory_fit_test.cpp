// The memory arithmetic as tables: bits per weight, the estimate, the load-time verdict, the badge
// with its rounding, and the JSON form.

#include "engine/memory_fit.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace ostrel::engine {
namespace {

TEST(MemoryFit, BitsPerWeightByQuantisationName)
{
    const std::vector<std::pair<std::string, float>> cases = {
        {"q4_k_m", 4.5F}, {"Q4_K_M", 4.5F}, {"IQ4_XS", 4.5F}, {"BF16", 16.0F}, {"fp16", 16.0F},
        {"Q8_0", 8.5F},   {"Q6_K", 6.5F},   {"Q5_K_S", 5.5F}, {"Q3_K_M", 5.0F}, {"F32", 5.0F}, {"", 5.0F},
    };
    for (const auto& [quant, bits] : cases)
        EXPECT_EQ(bits_per_weight(quant), bits) << quant;
}

TEST(MemoryFit, EstimateFromParametersFileSizeAndKvFacts)
{
    // 7 B Q4_K_M at 8192 tokens: weights 3.9375, KV 4.0 (heuristic), + 1.5.
    EXPECT_FLOAT_EQ(estimate_memory_gb(7.0F, std::nullopt, 0, "Q4_K_M", std::nullopt, 8192), 9.4375F);
    // An active count makes the file size the weights, and the KV heuristic follows the active count.
    EXPECT_FLOAT_EQ(estimate_memory_gb(7.0F, 3.0F, 4ULL << 30, "Q4_K_M", std::nullopt, 8192), 7.2142857F);
    // Without an active count the file size is ignored.
    EXPECT_FLOAT_EQ(estimate_memory_gb(7.0F, std::nullopt, 4ULL << 30, "Q4_K_M", std::nullopt, 8192), 9.4375F);
    // Exact KV bytes: 131072 bytes per token x 8192 tokens = 1 GB.
    EXPECT_FLOAT_EQ(estimate_memory_gb(7.0F, std::nullopt, 0, "Q4_K_M", 131072, 8192), 3.9375F + 1.0F + 1.5F);
}

TEST(MemoryFit, VerdictAtLoadTime)
{
    using Kind = MemoryFitVerdict::Kind;
    struct Case {
        float weights, estimate, total, available;
        Kind kind;
        std::string message;
    };
    const std::vector<Case> cases = {
        {10.0F, 12.0F, 11.0F, 20.0F, Kind::Refuse,
         "This model needs about 11.5 GB of memory just to load its weights; this computer has 11.0 GB. Choose a "
         "smaller model."},
        {4.0F, 17.0F, 16.0F, 16.0F, Kind::Tight,
         "estimated 17.0 GB with the KV cache exceeds the 16.0 GB total; the KV term is an upper bound or a "
         "heuristic, so the load is attempted"},
        {4.0F, 9.0F, 16.0F, 8.0F, Kind::Tight, "needs about 9.0 GB, 8.0 GB of 16.0 GB free right now"},
        {4.0F, 8.0F, 16.0F, 8.0F, Kind::Fits, ""},
        // The embedding engine's figures: refused below 3.5 GB in all, tight below 2 GB free.
        {2.0F, 2.0F, 3.0F, 2.5F, Kind::Refuse,
         "This model needs about 3.5 GB of memory just to load its weights; this computer has 3.0 GB. Choose a "
         "smaller model."},
        {2.0F, 2.0F, 8.0F, 1.5F, Kind::Tight, "needs about 2.0 GB, 1.5 GB of 8.0 GB free right now"},
        {std::nanf(""), std::nanf(""), 8.0F, 4.0F, Kind::Fits, ""},
    };
    for (const auto& entry : cases) {
        auto verdict = check_memory_fit(entry.weights, entry.estimate, entry.total, entry.available);
        EXPECT_EQ(verdict.kind, entry.kind) << entry.message;
        EXPECT_EQ(verdict.message, entry.message);
    }
}

TEST(MemoryFit, BadgeAndRounding)
{
    struct Case {
        float required, available;
        MemoryBadge badge;
    };
    const std::vector<Case> cases = {
        {7.0F, 10.0F, MemoryBadge::Green},  {9.0F, 10.0F, MemoryBadge::Yellow}, {10.0F, 10.0F, MemoryBadge::Orange},
        {10.01F, 10.0F, MemoryBadge::Red},  {1.0F, 0.0F, MemoryBadge::Red},     {1.0F, -2.0F, MemoryBadge::Red},
        {std::nanf(""), 10.0F, MemoryBadge::Red},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(make_memory_fit(entry.required, entry.available).badge, entry.badge)
            << entry.required << " / " << entry.available;

    auto fit = make_memory_fit(9.4375F, 15.96F);
    EXPECT_FLOAT_EQ(fit.required_gb, 9.4F);
    EXPECT_FLOAT_EQ(fit.available_gb, 16.0F);
    EXPECT_FLOAT_EQ(make_memory_fit(0.25F, 1.0F).required_gb, 0.3F); // half away from zero
}

TEST(MemoryFit, JsonKeepsTheOrderAndTheShortestFloatText)
{
    EXPECT_EQ(serialize_memory_fit(make_memory_fit(9.4375F, 15.96F)).dump(),
              R"({"required_gb":9.4,"available_gb":16.0,"badge":"green"})");
    EXPECT_EQ(serialize_memory_fit({std::numeric_limits<float>::infinity(), std::nanf(""), MemoryBadge::Red}).dump(),
              R"({"required_gb":null,"available_gb":null,"badge":"red"})");
}

} // namespace
} // namespace ostrel::engine

// The curated list's arithmetic on catalogue records: the estimate of a quantisation, the
// recommendation at the tiers' bounds and at the memory's edge, and the total memory figure.

#include "engine/curated_model_list.hpp"

#include <gtest/gtest.h>

namespace ostrel::engine {
namespace {

models::CuratedModel model(std::optional<float> params, std::optional<float> active = std::nullopt,
                           std::optional<std::uint64_t> kv = std::nullopt)
{
    models::CuratedModel m;
    m.id = "m";
    m.param_billions = params;
    m.active_param_billions = active;
    m.kv_bytes_per_token = kv;
    return m;
}

models::CuratedQuant quant(std::string name, std::uint64_t size_bytes = 0)
{
    return models::CuratedQuant{std::move(name), "file.gguf", size_bytes, true};
}

TEST(CuratedModelList, EstimateOfAQuantisation)
{
    struct Case {
        const char* what;
        models::CuratedModel model;
        models::CuratedQuant quant;
        std::optional<std::uint64_t> kv;
        float expected;
    };
    const Case cases[] = {
        {"dense 8 B Q4_K_M, heuristic KV", model(8.0F), quant("Q4_K_M"), std::nullopt, 4.5F + 8.0F / 7.0F * 8.0F * 0.5F + 1.5F},
        {"the same with 131072 bytes per token", model(8.0F), quant("Q4_K_M"), 131072, 7.0F},
        {"a dense model ignores the file size", model(8.0F), quant("Q4_K_M", 9ULL << 30), 131072, 7.0F},
        {"an active count takes the file size", model(30.0F, 3.0F), quant("Q4_K_M", 4ULL << 30), 131072, 6.5F},
        {"and falls back to parameters without one", model(30.0F, 3.0F), quant("Q4_K_M"), 131072, 16.875F + 2.5F},
        {"Q3 counts five bits", model(8.0F), quant("Q3_K_M"), 131072, 5.0F + 2.5F},
        {"nothing known", model(std::nullopt), quant("Q4_K_M"), std::nullopt, 1.5F},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(curated_required_gb(c.model, c.quant, c.kv), c.expected) << c.what;

    // 10.571... rounds to 10.6; 16 GiB of memory: green (ratio 0.66).
    auto fit = make_memory_fit(curated_required_gb(model(8.0F), quant("Q4_K_M"), std::nullopt), 16.0F);
    EXPECT_EQ(serialize_memory_fit(fit).dump(), R"({"required_gb":10.6,"available_gb":16.0,"badge":"green"})");
}

TEST(CuratedModelList, RecommendationFollowsTheTiersAndIsWithheldWhenItDoesNotFit)
{
    // "small" needs 4.5 + 1.0 + 1.5 = 7 GB at Q4_K_M.
    models::CuratedCatalogue catalogue;
    auto small = model(8.0F, std::nullopt, 131072);
    small.id = "small";
    small.quants = {quant("Q8_0"), quant("Q4_K_M")};
    small.quants[0].recommended = false;
    auto big = model(8.0F, std::nullopt, 131072);
    big.id = "big";
    big.quants = {quant("Q4_K_M")};
    auto unrecommended = model(1.0F);
    unrecommended.id = "unrecommended";
    unrecommended.quants = {quant("Q4_K_M")};
    unrecommended.quants[0].recommended = false;
    catalogue.models = {small, big, unrecommended};
    catalogue.recommendation_tiers = {{8.0F, "small"}, {16.0F, "missing"}, {32.0F, "unrecommended"}};
    catalogue.recommendation_ceiling_model = "big";

    struct Case {
        float total;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {8.0F, "small"},          // a bound is inclusive
        {7.0F, "small"},          // the estimate equal to the memory still fits
        {6.99F, std::nullopt},    // slightly less memory: it would not fit
        {0.0F, std::nullopt},     // the memory query failed
        {12.0F, std::nullopt},    // a tier naming no catalogue model
        {20.0F, std::nullopt},    // a model without a recommended quantisation
        {64.0F, "big"},           // above every tier: the ceiling
    };
    for (const auto& c : cases)
        EXPECT_EQ(recommend_curated_model(catalogue, c.total), c.expected) << c.total;
}

TEST(CuratedModelList, OptionalFieldsAreWrittenAsNullOrLeftOutAsTheirKeySays)
{
    models::CuratedCatalogue catalogue;
    auto bare = model(std::nullopt);
    bare.quants = {quant("Q4_K_M", 7)};
    catalogue.models = {bare};
    auto list = curated_model_list(catalogue, {}, 16.0F);
    EXPECT_EQ(list.dump(),
              R"({"models":[{"id":"m","display_name":"","role":"chat","purpose":"","license":"","license_url":null,)"
              R"("param_billions":null,"context_length":0,"supports_tools":true,"supports_thinking":false,)"
              R"("polish_rating":null,"is_default":false,"quants":[{"quant":"Q4_K_M","size_bytes":7,"recommended":true,)"
              R"("downloaded":false,"compat":{"required_gb":1.5,"available_gb":16.0,"badge":"green"}}]}],)"
              R"("recommended_model_id":null})");
}

TEST(CuratedModelList, EstimateOfAHubFileFromItsSize)
{
    // 4.92 GB at 4.5 bits: 8.7467 billion parameters, 4.92 + 4.998 + 1.5.
    EXPECT_NEAR(hub_file_required_gb(4'920'000'000ULL, "Q4_K_M"), 11.418F, 0.001F);
    // An empty file counts as 0.1 billion parameters.
    EXPECT_NEAR(hub_file_required_gb(0, "Q4_K_M"), 1.613F, 0.001F);
    // The header's KV figure replaces the heuristic.
    EXPECT_NEAR(hub_file_required_gb(4'920'000'000ULL, "Q4_K_M", 131072), 4.92F + 1.0F + 1.5F, 0.001F);
}

TEST(CuratedModelList, TotalMemoryInGigabytesAndZeroWhenTheQueryFailed)
{
    EXPECT_EQ(total_memory_gb(platform::SystemMemory{16ULL << 30, 1}), 16.0F);
    EXPECT_EQ(total_memory_gb(platform::SystemMemory{(16ULL << 30) + (1ULL << 29), 1}), 16.5F);
    EXPECT_EQ(total_memory_gb(Result<platform::SystemMemory>(fail("reading /proc/meminfo: gone"))), 0.0F);
}

} // namespace
} // namespace ostrel::engine

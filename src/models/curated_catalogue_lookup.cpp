// The lookups the readers of the curated catalogue make.

#include "models/curated_catalogue.hpp"

namespace ostrel::models {

// The pointer leads into `catalogue.models`: it holds only while that catalogue lives and its list
// is unchanged. For the built-in catalogue that is the life of the process.
const CuratedModel* find_curated_model(const CuratedCatalogue& catalogue, std::string_view id)
{
    for (const CuratedModel& model : catalogue.models)
        if (model.id == id)
            return &model;
    return nullptr;
}

const CuratedQuant* find_curated_quant(const CuratedModel& model, std::string_view quant)
{
    for (const CuratedQuant& candidate : model.quants)
        if (candidate.quant == quant)
            return &candidate;
    return nullptr;
}

const CuratedModel* default_chat_model(const CuratedCatalogue& catalogue)
{
    // Both conditions matter: a model of another role that is marked default is passed over.
    for (const CuratedModel& model : catalogue.models)
        if (model.role == ModelRole::Chat && model.is_default)
            return &model;
    return nullptr;
}

const CuratedModel* catalogue_default_chat_model(const CuratedCatalogue& catalogue)
{
    if (const auto* marked = default_chat_model(catalogue))
        return marked;
    // Without a mark the written order decides, so moving chat models in the list can change the
    // fallback.
    for (const CuratedModel& model : catalogue.models)
        if (model.role == ModelRole::Chat)
            return &model;
    return nullptr;
}

std::optional<std::string> reasoning_format_for(const CuratedCatalogue& catalogue, std::string_view architecture)
{
    // The map's `std::less<>` lets find() take the view directly, without building a string.
    auto found = catalogue.reasoning_format_by_arch.find(architecture);
    if (found == catalogue.reasoning_format_by_arch.end())
        return std::nullopt;
    return found->second;
}

ReasoningRoundtrip reasoning_roundtrip_for(const CuratedCatalogue& catalogue, std::string_view architecture)
{
    auto found = catalogue.reasoning_roundtrip_by_arch.find(architecture);
    return found == catalogue.reasoning_roundtrip_by_arch.end() ? ReasoningRoundtrip::Strip : found->second;
}

OutputConstraintRoute output_constraint_for(const CuratedCatalogue& catalogue, std::string_view architecture)
{
    auto found = catalogue.output_constraint_by_arch.find(architecture);
    return found == catalogue.output_constraint_by_arch.end() ? OutputConstraintRoute::Grammar : found->second;
}

std::optional<std::string> recommended_model_id(const CuratedCatalogue& catalogue, std::uint64_t memory_bytes)
{
    // 1073741824 is 2^30, the bytes in a GiB: 17179869184 bytes give 16.0 and still fit a tier of
    // 16. The float cannot tell one byte more from 16.0, so that fits too.
    return recommended_tier_model(catalogue, static_cast<float>(static_cast<double>(memory_bytes) / 1073741824.0));
}

std::optional<std::string> recommended_tier_model(const CuratedCatalogue& catalogue, float memory_gib)
{
    // Tiers must be written in ascending order: with 8 and 16, a machine of 12 GiB gets the
    // second, but a 16 written first would hide the 8.
    for (const RecommendationTier& tier : catalogue.recommendation_tiers)
        if (memory_gib <= tier.max_gb)
            return tier.model;
    return catalogue.recommendation_ceiling_model;
}

} // namespace ostrel::models

// Decoding the catalogue's root: the models list, the three by-architecture maps, the tiers.

#include "models/curated_catalogue.hpp"
#include "models/curated_model_decode.hpp"
#include "util/yaml/yaml_reader.hpp"

namespace ostrel::models {

namespace {

constexpr std::string_view kRootFields[] = {
    "models", "reasoning_format_by_arch", "reasoning_roundtrip_by_arch", "output_constraint_by_arch",
    "recommendation_tiers", "recommendation_ceiling_model",
};
constexpr std::string_view kTierFields[] = {"max_gb", "model"};

// A map keyed by architecture text; a repeated key replaces the earlier value.
template <class Value, class Read>
Result<std::map<std::string, Value, std::less<>>> read_arch_map(const yaml::Cursor& at, Read&& read_value)
{
    auto map = OSTREL_TRY(at.read_map(decode::kMap));
    std::map<std::string, Value, std::less<>> values;
    while (auto field = OSTREL_TRY(map.next()))
        values.insert_or_assign(field->key, OSTREL_TRY(read_value(field->value)));
    return values;
}

Result<RecommendationTier> read_tier(const yaml::Cursor& at)
{
    auto map = OSTREL_TRY(at.read_map("struct RecommendationTier", kTierFields));
    RecommendationTier tier;
    while (auto field = OSTREL_TRY(map.next())) {
        switch (field->index) {
        case 0: tier.max_gb = OSTREL_TRY(field->value.read_f32()); break;
        case 1: tier.model = OSTREL_TRY(field->value.read_string()); break;
        default: OSTREL_TRY_VOID(field->value.skip());
        }
    }
    OSTREL_TRY_VOID(map.require(0));
    OSTREL_TRY_VOID(map.require(1));
    return tier;
}

template <class Item, class Read>
Result<std::vector<Item>> read_list(const yaml::Cursor& at, Read&& read_item)
{
    auto list = OSTREL_TRY(at.read_sequence());
    std::vector<Item> items;
    while (auto item = OSTREL_TRY(list.next()))
        items.push_back(OSTREL_TRY(read_item(*item)));
    return items;
}

Result<std::string> read_text(const yaml::Cursor& at) { return at.read_string(); }

Result<CuratedCatalogue> read_catalogue(const yaml::Cursor& at)
{
    auto map = OSTREL_TRY(at.read_map("struct CuratedCatalogue", kRootFields));
    CuratedCatalogue catalogue;
    while (auto field = OSTREL_TRY(map.next())) {
        const yaml::Cursor& value = field->value;
        switch (field->index) {
        case 0: catalogue.models = OSTREL_TRY(read_list<CuratedModel>(value, deserialize_curated_model)); break;
        case 1: catalogue.reasoning_format_by_arch = OSTREL_TRY(read_arch_map<std::string>(value, read_text)); break;
        case 2:
            catalogue.reasoning_roundtrip_by_arch = OSTREL_TRY(read_arch_map<ReasoningRoundtrip>(
                value, [](const yaml::Cursor& item) { return read_enum<ReasoningRoundtrip>(item, kReasoningRoundtripNames); }));
            break;
        case 3:
            catalogue.output_constraint_by_arch = OSTREL_TRY(read_arch_map<OutputConstraintRoute>(
                value, [](const yaml::Cursor& item) { return read_enum<OutputConstraintRoute>(item, kOutputConstraintRouteNames); }));
            break;
        case 4: catalogue.recommendation_tiers = OSTREL_TRY(read_list<RecommendationTier>(value, read_tier)); break;
        case 5: catalogue.recommendation_ceiling_model = OSTREL_TRY(value.read_optional(read_text)); break;
        default: OSTREL_TRY_VOID(value.skip()); // a key no field names
        }
    }
    OSTREL_TRY_VOID(map.require(0));
    return catalogue;
}

} // namespace

Result<CuratedCatalogue> parse_curated_catalogue(std::string_view text) { return yaml::decode(text, read_catalogue); }

} // namespace ostrel::models

// Decoding the catalogue's root: the models list, the three by-architecture maps, the tiers.

#include "models/curated_catalogue.hpp"
#include "models/curated_model_decode.hpp"
#include "util/yaml/yaml_fields.hpp"

namespace ostrel::models {

namespace {

// A map keyed by architecture text; a repeated key replaces the earlier value.
template <class Value, class Read>
Result<std::map<std::string, Value, std::less<>>> read_arch_map(const yaml::Cursor& at, Read&& read_value)
{
    auto map = OSTREL_TRY(at.read_map(decode::kMap));
    std::map<std::string, Value, std::less<>> values;
    // An error leaves the function, while an empty optional marks the end of the map. A value that
    // a later equal key replaces has still been read, so it must be valid too: `strip` and then
    // `tool_turns` under one key ends as ToolTurns.
    while (auto field = OSTREL_TRY(map.next()))
        values.insert_or_assign(field->key, OSTREL_TRY(read_value(field->value)));
    return values;
}

using yaml::Cursor;

// The table's order decides the error: a tier with neither key is reported as lacking `max_gb`.
constexpr Field<RecommendationTier, Cursor> kTierFields[] = {
    read_only_member<Cursor, &RecommendationTier::max_gb>("max_gb", Presence::Required),
    read_only_member<Cursor, &RecommendationTier::model>("model", Presence::Required),
};

Result<RecommendationTier> read_tier(const Cursor& at) { return yaml::read_record(at, "struct RecommendationTier", kTierFields); }

// Items keep their written order, which the lookups rely on when they take the first match. One
// bad item fails the whole list, and an empty sequence gives an empty vector. `Item` cannot be
// deduced, so callers name it.
template <class Item, class Read>
Result<std::vector<Item>> read_list(const yaml::Cursor& at, Read&& read_item)
{
    auto list = OSTREL_TRY(at.read_sequence());
    std::vector<Item> items;
    while (auto item = OSTREL_TRY(list.next()))
        items.push_back(OSTREL_TRY(read_item(*item)));
    return items;
}

// Gives the member call the shape of a free function, so that it can be passed as `read_value`.
Result<std::string> read_text(const yaml::Cursor& at) { return at.read_string(); }

Result<std::vector<CuratedModel>> read_models(const Cursor& at) { return read_list<CuratedModel>(at, deserialize_curated_model); }

Result<std::vector<RecommendationTier>> read_tiers(const Cursor& at) { return read_list<RecommendationTier>(at, read_tier); }

Result<std::map<std::string, std::string, std::less<>>> read_formats(const Cursor& at)
{
    // The format texts are taken as written; the two maps below accept only the names of their
    // enums.
    return read_arch_map<std::string>(at, read_text);
}

Result<std::map<std::string, ReasoningRoundtrip, std::less<>>> read_roundtrips(const Cursor& at)
{
    // The lambda supplies the table of names, since read_arch_map hands its reader nothing but the
    // cursor.
    return read_arch_map<ReasoningRoundtrip>(
        at, [](const Cursor& item) { return read_enum<ReasoningRoundtrip>(item, kReasoningRoundtripNames); });
}

Result<std::map<std::string, OutputConstraintRoute, std::less<>>> read_constraint_routes(const Cursor& at)
{
    return read_arch_map<OutputConstraintRoute>(
        at, [](const Cursor& item) { return read_enum<OutputConstraintRoute>(item, kOutputConstraintRouteNames); });
}

// Only `models` is required. Without the other keys the maps and tiers stay empty, and the lookups
// answer with Strip, Grammar, no format and no recommendation.
constexpr Field<CuratedCatalogue, Cursor> kRootFields[] = {
    read_by<Cursor, &CuratedCatalogue::models, read_models>("models", Presence::Required),
    read_by<Cursor, &CuratedCatalogue::reasoning_format_by_arch, read_formats>("reasoning_format_by_arch"),
    read_by<Cursor, &CuratedCatalogue::reasoning_roundtrip_by_arch, read_roundtrips>("reasoning_roundtrip_by_arch"),
    read_by<Cursor, &CuratedCatalogue::output_constraint_by_arch, read_constraint_routes>("output_constraint_by_arch"),
    read_by<Cursor, &CuratedCatalogue::recommendation_tiers, read_tiers>("recommendation_tiers"),
    read_only_member<Cursor, &CuratedCatalogue::recommendation_ceiling_model>("recommendation_ceiling_model"),
};

Result<CuratedCatalogue> read_catalogue(const Cursor& at) { return yaml::read_record(at, "struct CuratedCatalogue", kRootFields); }

} // namespace

// Nothing here compares entries with one another, such as two models with one id or the order of
// the tiers; the lookups settle that by taking the first match.
Result<CuratedCatalogue> parse_curated_catalogue(std::string_view text) { return yaml::decode(text, read_catalogue); }

} // namespace ostrel::models

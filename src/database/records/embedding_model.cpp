/*
 * Writes one embedding model as a JSON object. No field is optional, so no key needs a null case.
 */
#include "database/records/embedding_model.hpp"

namespace ostrel {

nlohmann::ordered_json to_json(const EmbeddingModel& model)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = model.id;
    out["name"] = model.name;
    out["provider"] = model.provider;
    out["dimensions"] = model.dimensions;
    out["isDefault"] = model.is_default;
    out["isAvailable"] = model.is_available;
    return out;
}

// Forwards to `to_json`, so a new key is added in one place.
nlohmann::ordered_json embedding_model_to_value(const EmbeddingModel& model)
{
    return to_json(model);
}

} // namespace ostrel

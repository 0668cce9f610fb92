#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace ostrel {

// One row of `embedding_models` as the page sees it (without `created_at`).
struct EmbeddingModel {
    std::int64_t id = 0;
    std::string name;
    std::string provider;
    std::int32_t dimensions = 0;
    bool is_default = false;
    bool is_available = false;

    bool operator==(const EmbeddingModel&) const = default;
};

// The JSON object for the page: id, name, provider, dimensions, isDefault, isAvailable.
nlohmann::ordered_json to_json(const EmbeddingModel& model);
inline void to_json(nlohmann::ordered_json& out, const EmbeddingModel& model) { out = to_json(model); }

// The model as the JSON value of a command's result (the same object as `to_json`).
nlohmann::ordered_json embedding_model_to_value(const EmbeddingModel& model);

} // namespace ostrel

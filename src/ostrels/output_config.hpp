#pragma once

// What a recipe produces (`output`) and how a batch run over a large document prepares its
// sections (`batch`).

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "models/output_type.hpp"

namespace ostrel {

struct OutputConfig {
    OutputType type = OutputType::Text;
    // The recipe's own schema for `json` output; any JSON value, kept as it was given.
    std::optional<nlohmann::json> schema;
    // `traffic_light` only: also ask for the clauses the document lacks.
    bool missing_clauses = false;

    bool operator==(const OutputConfig&) const = default;
};

enum class SharedContext : std::uint8_t { Definitions };

inline constexpr std::array<std::string_view, 1> kSharedContextNames = {"definitions"};

struct BatchConfig {
    // Pass 0 runs only for `definitions`; a batch without one behaves as no batch.
    std::optional<SharedContext> shared_context;

    bool operator==(const BatchConfig&) const = default;
};

} // namespace ostrel

#pragma once

// The output types of a recipe, the one list of their names: what a recipe produces, and what
// the curated catalogue lists as measured on a model.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "util/record_fields.hpp"

namespace ostrel {

// In declaration order, which is also the order in which output types are listed.
enum class OutputType : std::uint8_t { Text, TrafficLight, Annotations, Json, List, PlaybookVerdicts };

inline constexpr std::array<std::string_view, 6> kOutputTypeNames = {
    "text", "traffic_light", "annotations", "json", "list", "playbook_verdicts",
};

template <>
struct EnumNames<OutputType> {
    static constexpr const auto& names = kOutputTypeNames;
};

constexpr std::string_view output_type_name(OutputType type) { return kOutputTypeNames[static_cast<std::size_t>(type)]; }

// The catalogue's code names them from its own namespace.
namespace models {
using ostrel::OutputType;
using ostrel::output_type_name;
} // namespace models

} // namespace ostrel

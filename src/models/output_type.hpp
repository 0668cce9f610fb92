#pragma once

// The output types of a recipe, as the curated catalogue lists the ones measured on a model.

#include <array>
#include <cstdint>
#include <string_view>

#include "util/result.hpp"
#include "util/yaml/yaml_reader.hpp"

namespace ostrel::models {

enum class OutputType : std::uint8_t { Text, TrafficLight, Annotations, Json, List, PlaybookVerdicts };

inline constexpr std::array<std::string_view, 6> kOutputTypeNames = {
    "text", "traffic_light", "annotations", "json", "list", "playbook_verdicts",
};

constexpr std::string_view output_type_name(OutputType type) { return kOutputTypeNames[static_cast<std::size_t>(type)]; }

// A scalar whose text is one of the six names exactly; another name fails with
// "unknown variant `x`, expected one of `text`, ...".
Result<OutputType> read_output_type(const yaml::Cursor& at);

} // namespace ostrel::models

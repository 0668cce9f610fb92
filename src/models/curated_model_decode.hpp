#pragma once

// Decoding one entry of the catalogue's `models` list and its parts from the YAML reader. Each is a
// pure function of the node; a failure is the reader's error with the node's path and place.

#include "models/curated_catalogue.hpp"
#include "util/yaml/yaml_reader.hpp"

namespace ostrel::models {

Result<CuratedModel> deserialize_curated_model(const yaml::Cursor& at);
Result<CuratedQuant> deserialize_curated_quant(const yaml::Cursor& at);
Result<ModelRole> deserialize_model_role(const yaml::Cursor& at);
Result<ToolSchemaVariant> deserialize_tool_schema_variant(const yaml::Cursor& at);
Result<PlaybookCheckSupport> deserialize_playbook_check_support(const yaml::Cursor& at);

// The value rules shared with the catalogue's root: a plain number within u8, and an enumeration
// value read by its names.
Result<std::uint8_t> read_u8(const yaml::Cursor& at);

template <class Enum>
Result<Enum> read_enum(const yaml::Cursor& at, std::span<const std::string_view> names)
{
    return static_cast<Enum>(OSTREL_TRY(at.read_variant(names)));
}

} // namespace ostrel::models

#pragma once

// The page keeps its own menus on this platform: it still sends its accelerators and the recipe
// entries so that one page works everywhere, and the back end accepts and drops them.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel {

// One menu entry for a recipe: `id` ("ostrel:" + the recipe's id) and `label`, both required.
struct DynamicMenuItem {
    std::string id;
    std::string label;
};

Result<DynamicMenuItem> decode_json(const nlohmann::ordered_json& value, std::type_identity<DynamicMenuItem>);

} // namespace ostrel

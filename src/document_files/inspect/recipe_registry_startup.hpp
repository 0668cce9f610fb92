#pragma once

#include <memory>

#include "util/result.hpp"

namespace ostrel {

class OstrelConfig;
class OstrelRegistry;

// The recipe registry over the folder `ostrels` of the application data folder, with its first
// load done. A failure ends start-up: "Failed to initialize ostrels registry: <error>".
Result<std::shared_ptr<OstrelRegistry>> start_recipe_registry(const OstrelConfig& config);

} // namespace ostrel

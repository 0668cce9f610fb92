#pragma once

#include <memory>

namespace ostrel {

class OstrelConfig;
class OstrelRegistry;

// The recipe registry over the folder `ostrels` of the application data folder, loaded once. A
// load that fails is logged as the warning "Recipe registry load failed: <error>" and the registry
// starts empty; start-up goes on.
std::shared_ptr<OstrelRegistry> start_recipe_registry(const OstrelConfig& config);

} // namespace ostrel

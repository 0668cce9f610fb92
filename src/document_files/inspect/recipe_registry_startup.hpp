#pragma once

#include <memory>


namespace ostrel {

class OstrelConfig;
class OstrelRegistry;

// The recipe registry over the folder `ostrels` of the application data folder. Its first load
// (the built-in files restored, every recipe read) comes with the first use of its recipes, and a
// failure of it is that use's error: "Failed to initialize ostrels registry: <error>".
std::shared_ptr<OstrelRegistry> start_recipe_registry(const OstrelConfig& config);

} // namespace ostrel

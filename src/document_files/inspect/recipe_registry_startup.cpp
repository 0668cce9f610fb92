/*
 * Passes the settings to the registry's factory and hands its shared registry to the caller.
 */
#include "document_files/inspect/recipe_registry_startup.hpp"

#include "ostrels/ostrel_registry.hpp"
#include "settings/ostrel_config.hpp"

namespace ostrel {

std::shared_ptr<OstrelRegistry> start_recipe_registry(const OstrelConfig& config)
{
    return make_ostrel_registry(config);
}

} // namespace ostrel

#include "document_files/inspect/recipe_registry_startup.hpp"

#include "ostrels/ostrel_registry.hpp"
#include "settings/ostrel_config.hpp"

namespace ostrel {

Result<std::shared_ptr<OstrelRegistry>> start_recipe_registry(const OstrelConfig& config)
{
    auto registry = init_ostrel_registry(config);
    if (!registry)
        return fail("Failed to initialize ostrels registry: ", registry.error().message());
    return std::move(*registry);
}

} // namespace ostrel

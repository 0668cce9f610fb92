#include "document_files/inspect/recipe_registry_startup.hpp"

#include "ostrels/ostrel_registry.hpp"
#include "document_files/inspect/recipe_folder.hpp"
#include "settings/ostrel_config.hpp"
#include "util/log.hpp"

namespace ostrel {

std::shared_ptr<OstrelRegistry> start_recipe_registry(const OstrelConfig& config)
{
    auto registry = std::make_shared<OstrelRegistry>(config.app_data_dir() / std::string(k_recipe_folder_name));
    if (auto loaded = load_all_ostrels(*registry); !loaded)
        log::get("ostrel_lib")->warn("Recipe registry load failed: {}", loaded.error().message());
    return registry;
}

} // namespace ostrel

#include "commands/recipe_folder.hpp"

#include "ostrels/ostrel_registry.hpp"
#include "document_files/inspect/recipe_folder.hpp"
#include "settings/ostrel_config.hpp"
#include "util/log.hpp"

namespace ostrel {

// All four are asynchronous and do their few file operations on the worker thread that runs them.
void bind_recipe_folder_commands(CommandHandlers& handlers)
{
    handlers.bind("scan_config_folder", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        auto folder_name = OSTREL_TRY(call.arg<std::string>("folderName"));
        return to_json(OSTREL_TRY(scan_config_folder(*config, folder_name)));
    });

    handlers.bind("create_config_file", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        auto registry = OSTREL_TRY(call.require<OstrelRegistry>("registry"));
        auto folder_name = OSTREL_TRY(call.arg<std::string>("folderName"));
        auto name = OSTREL_TRY(call.arg<std::string>("name"));
        return to_json(OSTREL_TRY(create_config_file(*config, *registry, folder_name, name)));
    });

    handlers.bind("delete_config_file", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        auto registry = OSTREL_TRY(call.require<OstrelRegistry>("registry"));
        auto path = OSTREL_TRY(call.arg<std::string>("path"));
        OSTREL_TRY_VOID(delete_config_file(*config, *registry, path));
        return nullptr;
    });

    handlers.bind("list_app_data_config_files", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        // The registry's first load restores the built-in recipe files. The files listed need no
        // recipe: a recipe folder that cannot be read (a file in its place, say) is logged, and
        // the listing still shows what there is.
        auto registry = OSTREL_TRY(call.require<OstrelRegistry>("registry"));
        if (auto loaded = registry->loaded(); !loaded)
            log::get("ostrel_lib::commands::ostrels")->warn("list_app_data_config_files: {}", loaded.error().message());
        auto entries = nlohmann::ordered_json::array();
        for (const auto& entry : list_app_data_config_files(*config))
            entries.push_back(nlohmann::ordered_json(to_json(entry)));
        return entries;
    });
}

} // namespace ostrel

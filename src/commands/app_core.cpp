#include "commands/app_core.hpp"

#include <map>
#include <optional>

#include "app/distribution_channel.hpp"
#include "app/menu_items.hpp"

namespace ostrel {

void bind_app_core_commands(CommandHandlers& handlers)
{
    handlers.bind("get_distribution_channel", [](CommandCall&) -> Result<nlohmann::json> {
        return nlohmann::json(wire_name(distribution_channel()));
    });

    // A program installed directly never runs from a disk image or a translocated copy.
    handlers.bind("get_install_location_issue", [](CommandCall&) -> Result<nlohmann::json> { return nullptr; });

    // The page reads the clipboard through the shell; offering "Paste" is always right.
    handlers.bind("clipboard_has_text", [](CommandCall&) -> Result<nlohmann::json> { return true; });

    handlers.bind("menu_set_accelerators", [](CommandCall& call) -> Result<nlohmann::json> {
        OSTREL_TRY(call.arg<std::map<std::string, std::optional<std::string>>>("accelerators"));
        return nullptr;
    });

    handlers.bind("menu_set_ostrels", [](CommandCall& call) -> Result<nlohmann::json> {
        OSTREL_TRY(call.arg<std::vector<DynamicMenuItem>>("items"));
        return nullptr;
    });
}

} // namespace ostrel

#include "commands/fonts_changelog.hpp"

#include "changelog/builtin_changelog.hpp"
#include "platform/system_fonts.hpp"
#include "settings/editor_settings.hpp"

namespace ostrel {

void bind_fonts_changelog_commands(CommandHandlers& handlers)
{
    // The fixed options of the editor settings, whatever is installed.
    handlers.bind("get_available_fonts", [](CommandCall&) -> Result<nlohmann::ordered_json> {
        return nlohmann::ordered_json(to_json(get_available_fonts()));
    });

    // Enumerating every installed family may read font files when fontconfig's caches are stale,
    // so it runs on the blocking pool.
    handlers.bind("list_system_fonts", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto families = OSTREL_TRY(call.app().runtime().run_blocking([] { return platform::list_system_font_families(); }));
        return nlohmann::ordered_json(families);
    });

    handlers.bind("is_system_font_available", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto family = OSTREL_TRY(call.arg<std::string>("family"));
        return platform::font_family_installed(family);
    });

    handlers.bind("get_current_changelog", [](CommandCall&) -> Result<nlohmann::ordered_json> {
        return nlohmann::ordered_json(to_json(current_changelog_entry()));
    });
}

} // namespace ostrel

#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The font choices and the release notes: get_available_fonts, list_system_fonts,
// is_system_font_available, get_current_changelog.
void bind_fonts_changelog_commands(CommandHandlers& handlers);

} // namespace ostrel

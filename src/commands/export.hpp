#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The HTML export: export_to_html.
void bind_export_commands(CommandHandlers& handlers);

} // namespace ostrel

#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// Running a recipe once and the editor's template tools: render_ostrel, validate_ostrel_template
// and preview_ostrel (synchronous), generate_ostrel_template (asynchronous: one model call).
void bind_ostrel_run_commands(CommandHandlers& handlers);

} // namespace ostrel

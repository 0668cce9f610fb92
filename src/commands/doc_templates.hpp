#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The template library: list, get and save, each on the blocking pool.
void bind_doc_templates_commands(CommandHandlers& handlers);

} // namespace ostrel

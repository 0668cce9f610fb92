#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The outline and section commands: get_document_outline, get_document_section.
void bind_outline_commands(CommandHandlers& handlers);

} // namespace ostrel

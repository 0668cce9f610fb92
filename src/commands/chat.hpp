#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The chat panel's message about one open document: chat_document_with_tools.
void bind_chat_commands(CommandHandlers& handlers);

} // namespace ostrel

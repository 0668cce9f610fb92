#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// classify_imported_document: the cloud model's classification merged into a saved import.
void bind_import_classification_commands(CommandHandlers& handlers);

} // namespace ostrel

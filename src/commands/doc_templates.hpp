#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The template library: doc_templates_blank_playbook (at once), and list, get, save, create,
// duplicate, instantiate and delete, each on the blocking pool.
void bind_doc_templates_commands(CommandHandlers& handlers);

} // namespace ostrel

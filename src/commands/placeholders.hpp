#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The placeholder commands: extract_placeholders, has_placeholders, apply_placeholders,
// generate_filled_document, plan_filled_documents, generate_filled_documents,
// write_filled_output, placeholder_target_exists and placeholder_suggest_unique_filename.
void bind_placeholder_commands(CommandHandlers& handlers);

} // namespace ostrel

#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The import commands: convert_for_import, convert_to_html_preview, get_supported_extensions,
// find_converted_markdown, list_source_pairs and commit_import_assets.
void bind_convert_commands(CommandHandlers& handlers);

} // namespace ostrel

#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The key-value settings of the database and the indexing switches: get_setting, set_setting,
// get_indexing_enabled, set_indexing_enabled, enable_semantic_search, disable_semantic_search.
void bind_kv_settings_commands(CommandHandlers& handlers);

} // namespace ostrel

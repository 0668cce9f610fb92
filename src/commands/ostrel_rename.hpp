#pragma once

// What follows a recipe's change of id in update_ostrel: the settings that name the old id
// (placements and the shortcut in settings.yaml) move to the new id, and recipes whose chain
// expressions still name the old id are reported in the log (their templates stay as they are).
// Neither can fail the update: each failure is a warning (target
// "ostrel_lib::commands::ostrels").

#include <string_view>

#include "ostrels/ostrel_registry.hpp"
#include "settings/ostrel_config.hpp"
#include "settings/user_config.hpp"

namespace ostrel {

// Replaces every `old_id` in the items of quick_actions, selection_toolbar and file_context_menu
// (positions kept) and moves the shortcut of `old_id` to `new_id` (replacing the one `new_id`
// had). True when anything changed.
bool rename_recipe_references(OstrelsUiSettings& settings, std::string_view old_id, std::string_view new_id);

// The whole follow-up: settings.yaml changed through the writer lock of the settings and saved
// only when something changed, then the chain references looked for in a fresh listing.
void follow_up_recipe_rename(const OstrelRegistry& registry, const OstrelConfig& config, std::string_view old_id,
                             std::string_view new_id);

} // namespace ostrel

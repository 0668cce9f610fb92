/*
 * Carries a recipe's new id into the user settings, then looks for recipes that still chain to the
 * old one. The edit itself works on settings in memory and reports whether it changed them; the
 * follow-up runs it inside the config update, which takes that answer as its own.
 */
#include "commands/ostrel_rename.hpp"

#include <algorithm>

#include "ostrels/recipe_checks.hpp"
#include "settings/settings_update_if_changed.hpp"
#include "util/log.hpp"

namespace ostrel {

namespace {

auto logger() { return log::get("ostrel_lib::commands::ostrels"); }

} // namespace

bool rename_recipe_references(OstrelsUiSettings& settings, std::string_view old_id, std::string_view new_id)
{
    bool changed = false;
    // Matches are replaced in place and the lists are not deduplicated: [a, b, a] with a renamed
    // to b becomes [b, b, b].
    for (PlacementSettings* placement : {&settings.quick_actions, &settings.selection_toolbar, &settings.file_context_menu})
        for (std::string& item : placement->items)
            if (item == old_id) {
                item = new_id;
                changed = true;
            }
    auto shortcut = settings.shortcuts.find(std::string(old_id));
    if (shortcut != settings.shortcuts.end()) {
        // The keys are moved out first because erasing destroys the entry that holds them. With
        // {a: Ctrl+1, b: Ctrl+2} and a renamed to b, the result is {b: Ctrl+1}; a plain insert
        // would have kept Ctrl+2.
        std::string keys = std::move(shortcut->second);
        settings.shortcuts.erase(shortcut);
        settings.shortcuts.insert_or_assign(std::string(new_id), std::move(keys));
        changed = true;
    }
    return changed;
}

void follow_up_recipe_rename(const OstrelRegistry& registry, const OstrelConfig& config, std::string_view old_id,
                             std::string_view new_id)
{
    auto updated = update_user_config_if_changed(config, [&](UserConfig& settings) -> Result<bool> {
        return rename_recipe_references(settings.ostrels_ui, old_id, new_id);
    });
    if (!updated)
        logger()->warn("[ostrels] renamed {} -> {}, but failed to update settings.yaml references: {} \u2014 "
                       "placements/shortcuts may need a manual re-save",
                       old_id, new_id, updated.error().message());

    // Runs whether or not the settings update went through, as the chain check does not depend on
    // it.
    auto recipes = registry.list_registry_ostrels();
    if (!recipes)
        return;
    std::vector<std::string> referrers;
    for (const Ostrel& recipe : *recipes)
        if (chains_to(recipe, new_id, old_id))
            referrers.push_back(recipe.id);
    if (referrers.empty())
        return;
    std::string list;
    for (const std::string& id : referrers)
        list += (list.empty() ? "" : ", ") + id;
    // The format string prints one brace for each doubled one, so the log shows {{chain}}.
    logger()->warn("[ostrels] renamed {} -> {}, but it is still referenced via {{{{chain}}}} in: {} \u2014 update those "
                   "templates by hand",
                   old_id, new_id, list);
}

} // namespace ostrel

#include "commands/settings.hpp"

#include "settings/editor_settings.hpp"
#include "settings/ostrels_ui_settings.hpp"
#include "settings/settings_store.hpp"
#include "settings/window_theme.hpp"

namespace ostrel {

namespace {

// Every command loads the whole document and every update saves the whole document; an update
// is one load-change-save under the settings writer lock, so concurrent updates never lose each
// other. Nothing is cached between calls, and no command sends an event.

Result<nlohmann::ordered_json> get_editor_settings(CommandCall& call)
{
    auto config = OSTREL_TRY(call.require<OstrelConfig>("config"));
    auto settings = OSTREL_TRY(load_user_config(*config));
    return editor_settings_view(settings.editor);
}

// Changes only the fields the page names; every other field keeps its stored value.
Result<nlohmann::ordered_json> update_editor_settings(CommandCall& call)
{
    auto config = OSTREL_TRY(call.require<OstrelConfig>("config"));
    // The named fields are checked, as the other fields' defaults would be, before anything is
    // loaded or written.
    auto checked = OSTREL_TRY(call.arg<EditorSettings>("settings"));
    auto change = OSTREL_TRY(call.arg<nlohmann::ordered_json>("settings"));
    if (auto refusal = validate_editor_settings(checked))
        return fail(*refusal);
    EditorSettings saved;
    OSTREL_TRY(update_user_config(*config, [&](UserConfig& settings) -> Result<void> {
        settings.editor = OSTREL_TRY(changed_editor_settings(settings.editor, change));
        saved = settings.editor;
        return ok();
    }));
    apply_window_theme(call.app(), window_theme_for(saved));
    return nullptr;
}

Result<nlohmann::ordered_json> get_ostrels_ui_settings(CommandCall& call)
{
    auto config = OSTREL_TRY(call.require<OstrelConfig>("config"));
    auto settings = OSTREL_TRY(load_user_config(*config));
    return to_json(settings.ostrels_ui);
}

Result<nlohmann::ordered_json> update_ostrels_ui_placement(CommandCall& call)
{
    auto config = OSTREL_TRY(call.require<OstrelConfig>("config"));
    auto name = OSTREL_TRY(call.arg<std::string>("placement"));
    auto placement = OSTREL_TRY(call.arg<PlacementSettings>("settings"));
    // An unknown name is refused before anything is loaded, repaired or written.
    OstrelsUiSettings names;
    if (!find_placement(names, name))
        return fail("Unknown placement: ", name);
    OSTREL_TRY(update_user_config(*config, [&](UserConfig& settings) -> Result<void> {
        auto* target = find_placement(settings.ostrels_ui, name);
        if (!target)
            return fail("Unknown placement: ", name);
        *target = placement;
        return ok();
    }));
    return nullptr;
}

Result<nlohmann::ordered_json> update_ostrels_ui_shortcuts(CommandCall& call)
{
    auto config = OSTREL_TRY(call.require<OstrelConfig>("config"));
    auto shortcuts = OSTREL_TRY(call.arg<OstrelShortcuts>("shortcuts"));
    OSTREL_TRY(update_user_config(*config, [&](UserConfig& settings) -> Result<void> {
        settings.ostrels_ui.shortcuts = shortcuts;
        return ok();
    }));
    return nullptr;
}

} // namespace

void bind_settings_commands(CommandHandlers& handlers)
{
    handlers.bind("get_editor_settings", get_editor_settings);
    handlers.bind("update_editor_settings", update_editor_settings);
    handlers.bind("get_ostrels_ui_settings", get_ostrels_ui_settings);
    handlers.bind("update_ostrels_ui_placement", update_ostrels_ui_placement);
    handlers.bind("update_ostrels_ui_shortcuts", update_ostrels_ui_shortcuts);
}

} // namespace ostrel

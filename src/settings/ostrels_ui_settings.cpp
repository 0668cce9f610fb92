#include "settings/ostrels_ui_settings.hpp"

#include "util/json/json_reader.hpp"

namespace ostrel {

PlacementSettings default_quick_actions()
{
    return {true,
            {"risk-assessment", "playbook-check", "summarize", "plain-language-notes", "refine", "change-tone",
             "translate", "expand", "simplify"},
            6};
}

PlacementSettings default_selection_toolbar() { return {true, {"refine", "translate", "fix-grammar"}, std::nullopt}; }

PlacementSettings default_file_context_menu()
{
    return {true, {"summarize", "risk-assessment", "extract-key-points"}, std::nullopt};
}

OstrelsUiSettings default_ostrels_ui_settings()
{
    return {default_quick_actions(), default_selection_toolbar(), default_file_context_menu(), CommandPaletteSettings{},
            OstrelShortcuts{}};
}

PlacementSettings* find_placement(OstrelsUiSettings& settings, std::string_view name)
{
    if (name == "quick_actions")
        return &settings.quick_actions;
    if (name == "selection_toolbar")
        return &settings.selection_toolbar;
    if (name == "file_context_menu")
        return &settings.file_context_menu;
    return nullptr;
}

nlohmann::ordered_json to_json(const PlacementSettings& placement)
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["enabled"] = placement.enabled;
    object["items"] = placement.items;
    if (placement.max_visible)
        object["max_visible"] = *placement.max_visible;
    return object;
}

nlohmann::ordered_json to_json(const CommandPaletteSettings& palette)
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["enabled"] = palette.enabled;
    object["show_recent"] = palette.show_recent;
    object["recent_limit"] = palette.recent_limit;
    return object;
}

nlohmann::ordered_json to_json(const OstrelsUiSettings& settings)
{
    nlohmann::ordered_json shortcuts = nlohmann::ordered_json::object();
    for (const auto& [recipe_id, keys] : settings.shortcuts)
        shortcuts[recipe_id] = keys;
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["quick_actions"] = to_json(settings.quick_actions);
    object["selection_toolbar"] = to_json(settings.selection_toolbar);
    object["file_context_menu"] = to_json(settings.file_context_menu);
    object["command_palette"] = to_json(settings.command_palette);
    object["shortcuts"] = std::move(shortcuts);
    return object;
}

Result<PlacementSettings> decode_json(const nlohmann::ordered_json& value, std::type_identity<PlacementSettings>)
{
    auto object = OSTREL_TRY(json::ObjectReader<nlohmann::ordered_json>::open(value, "struct PlacementSettings", kPlacementFields));
    PlacementSettings placement;
    while (auto member = OSTREL_TRY(object.next())) {
        const auto& field = member->value;
        switch (member->index) {
        case 0: placement.enabled = OSTREL_TRY(json::read_bool(field)); break;
        case 1: {
            if (!field.is_array())
                return fail(json::mismatch(field, decode::kSequence));
            std::vector<std::string> items;
            items.reserve(field.size());
            for (const auto& item : field)
                items.push_back(OSTREL_TRY(json::read_string(item)));
            placement.items = std::move(items);
            break;
        }
        case 2:
            placement.max_visible = OSTREL_TRY(json::read_optional(&field, [](const nlohmann::ordered_json& limit) {
                return json::read_u32(limit);
            }));
            break;
        default: break; // a key no field names
        }
    }
    return placement;
}

} // namespace ostrel

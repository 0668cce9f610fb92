#include "settings/ostrels_ui_settings.hpp"

#include "util/json/json_fields.hpp"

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
    return json::write_fields(placement, kPlacementFields<nlohmann::ordered_json>);
}

nlohmann::ordered_json to_json(const CommandPaletteSettings& palette)
{
    return json::write_fields(palette, kCommandPaletteFields<nlohmann::ordered_json>);
}

nlohmann::ordered_json to_json(const OstrelsUiSettings& settings)
{
    return json::write_fields(settings, kOstrelsUiFields<nlohmann::ordered_json>);
}

Result<PlacementSettings> decode_json(const nlohmann::ordered_json& value, std::type_identity<PlacementSettings>)
{
    return json::read_record(value, "struct PlacementSettings", kPlacementFields<nlohmann::ordered_json>);
}

} // namespace ostrel

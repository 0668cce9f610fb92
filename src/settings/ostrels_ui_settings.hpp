#pragma once

// Where Ostrels are offered in the interface, the block `ostrels_ui` of settings.yaml: the three
// placements (quick actions above the chat input, the toolbar over selected text, the file
// context menu), the command palette and the keyboard shortcuts. The records store recipe ids
// exactly as received: nothing here checks that a recipe exists, removes repeats or bounds a
// limit by the list's length; that is the page's business.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/record_fields.hpp"
#include "util/result.hpp"

namespace ostrel {

// One place that offers recipes. Member initialisers are the per-key defaults of a placement that
// is present but lacks a key (no items, no limit).
struct PlacementSettings {
    bool enabled = true;
    std::vector<std::string> items;
    std::optional<std::uint32_t> max_visible; // absent: every item is shown

    bool operator==(const PlacementSettings&) const = default;
};

struct CommandPaletteSettings {
    bool enabled = true;
    bool show_recent = true;
    std::uint32_t recent_limit = 5;

    bool operator==(const CommandPaletteSettings&) const = default;
};

// Recipe id to its key combination in the page's own notation, stored as it comes.
using OstrelShortcuts = std::map<std::string, std::string>;

struct OstrelsUiSettings;
OstrelsUiSettings default_ostrels_ui_settings();

// Fields in the written order.
struct OstrelsUiSettings {
    PlacementSettings quick_actions;
    PlacementSettings selection_toolbar;
    PlacementSettings file_context_menu;
    CommandPaletteSettings command_palette;
    OstrelShortcuts shortcuts;

    bool operator==(const OstrelsUiSettings&) const = default;
};

// The field tables, in the written order, for the page's JSON and the file's YAML alike (`Value`
// is the JSON value or the YAML cursor). A placement writes `max_visible` only when set.
template <class Value>
inline constexpr Field<PlacementSettings, Value> kPlacementFields[] = {
    member<Value, &PlacementSettings::enabled>("enabled"),
    member<Value, &PlacementSettings::items>("items"),
    member<Value, &PlacementSettings::max_visible>("max_visible"),
};

template <class Value>
inline constexpr Field<CommandPaletteSettings, Value> kCommandPaletteFields[] = {
    member<Value, &CommandPaletteSettings::enabled>("enabled"),
    member<Value, &CommandPaletteSettings::show_recent>("show_recent"),
    member<Value, &CommandPaletteSettings::recent_limit>("recent_limit"),
};

template <>
struct RecordFields<PlacementSettings> {
    static constexpr std::string_view expected = "struct PlacementSettings";
    template <class Value> static constexpr const auto& table() { return kPlacementFields<Value>; }
};

template <>
struct RecordFields<CommandPaletteSettings> {
    static constexpr std::string_view expected = "struct CommandPaletteSettings";
    template <class Value> static constexpr const auto& table() { return kCommandPaletteFields<Value>; }
};

// A block read starts from `default_ostrels_ui_settings()`, so a placement key it lacks keeps
// its default placement.
template <class Value>
inline constexpr Field<OstrelsUiSettings, Value> kOstrelsUiFields[] = {
    member<Value, &OstrelsUiSettings::quick_actions>("quick_actions"),
    member<Value, &OstrelsUiSettings::selection_toolbar>("selection_toolbar"),
    member<Value, &OstrelsUiSettings::file_context_menu>("file_context_menu"),
    member<Value, &OstrelsUiSettings::command_palette>("command_palette"),
    member<Value, &OstrelsUiSettings::shortcuts>("shortcuts"),
};

template <>
struct RecordFields<OstrelsUiSettings> {
    static constexpr std::string_view expected = "struct OstrelsUiSettings";
    template <class Value> static constexpr const auto& table() { return kOstrelsUiFields<Value>; }
    static OstrelsUiSettings start() { return default_ostrels_ui_settings(); }
};

// The defaults of a placement whose key is missing: nine quick actions shown up to 6, and three
// items in each of the other two, without a limit.
PlacementSettings default_quick_actions();
PlacementSettings default_selection_toolbar();
PlacementSettings default_file_context_menu();

// The placement named by its field name ("quick_actions", "selection_toolbar",
// "file_context_menu", compared exactly), or null for any other name (the command palette
// included).
PlacementSettings* find_placement(OstrelsUiSettings& settings, std::string_view name);

// The page's forms: each placement {enabled, items, max_visible when set}, the palette with all
// three keys, the shortcuts as an object.
nlohmann::ordered_json to_json(const PlacementSettings& placement);
nlohmann::ordered_json to_json(const CommandPaletteSettings& palette);
nlohmann::ordered_json to_json(const OstrelsUiSettings& settings);

// One placement from the page: an object by exact key (unknown keys ignored, missing keys their
// per-key defaults, a null `max_visible` absent) or an array of the values in declaration order.
Result<PlacementSettings> decode_json(const nlohmann::ordered_json& value, std::type_identity<PlacementSettings>);

} // namespace ostrel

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

inline constexpr std::string_view kOstrelsUiFields[] = {
    "quick_actions", "selection_toolbar", "file_context_menu", "command_palette", "shortcuts"};
inline constexpr std::string_view kPlacementFields[] = {"enabled", "items", "max_visible"};
inline constexpr std::string_view kCommandPaletteFields[] = {"enabled", "show_recent", "recent_limit"};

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

#pragma once

// The editor's appearance, the block `editor` of settings.yaml: fonts, size, column width, code
// wrapping, Mermaid drawing and the colour theme, with the generation of defaults the block was
// written under, the check made before a change is saved, the built-in font catalogue, and the
// view the page reads.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/record_fields.hpp"
#include "util/result.hpp"

namespace ostrel {

// The generation of editor defaults that new records are written under.
inline constexpr std::uint32_t kEditorDefaultsVersion = 2;

// Fields in declaration order, which is also the written order. A block that is present but
// lacks keys takes per-key defaults (the member initialisers), under which a missing
// `defaults_version` counts as 1; the whole-record default is `default_editor_settings()`.
struct EditorSettings {
    std::string font_prose = "system";
    std::string font_code = "jetbrains-mono";
    bool font_code_ligatures = true;
    std::uint32_t font_size = 16;
    std::string content_width = "default";
    bool code_word_wrap = false;
    bool render_mermaid = true;
    std::string theme = "system";
    std::uint32_t defaults_version = 1;

    bool operator==(const EditorSettings&) const = default;
};

// The field table, in declaration order, which is also the written order: the keys of the file
// and of the page's JSON, for both languages (`Value` is the JSON value or the YAML cursor).
template <class Value>
inline constexpr Field<EditorSettings, Value> kEditorSettingsFields[] = {
    member<Value, &EditorSettings::font_prose>("font_prose"),
    member<Value, &EditorSettings::font_code>("font_code"),
    member<Value, &EditorSettings::font_code_ligatures>("font_code_ligatures"),
    member<Value, &EditorSettings::font_size>("font_size"),
    member<Value, &EditorSettings::content_width>("content_width"),
    member<Value, &EditorSettings::code_word_wrap>("code_word_wrap"),
    member<Value, &EditorSettings::render_mermaid>("render_mermaid"),
    member<Value, &EditorSettings::theme>("theme"),
    member<Value, &EditorSettings::defaults_version>("defaults_version"),
};

template <>
struct RecordFields<EditorSettings> {
    static constexpr std::string_view expected = "struct EditorSettings";
    // The page's type of an update, which names only the fields it changes
    // (web/src/ipc/editorSettingsRecord.ts is generated from this table).
    static constexpr std::string_view page_type = "Partial<EditorSettingsRecord>";
    template <class Value> static constexpr const auto& table() { return kEditorSettingsFields<Value>; }
};

// A new record: the per-key defaults at version 2.
EditorSettings default_editor_settings();

// The widths a record may hold, in the order the refusal lists them.
std::span<const std::string_view> editor_content_widths();

// Nothing when the record may be saved, else the refusal: the width is checked first
// ("invalid content_width 'Wide' (expected one of: narrow, default, wide, full)"), then the theme
// ("invalid theme 'Dark' (expected one of: system, light, dark)"). Fonts, size and version are
// not checked.
std::optional<std::string> validate_editor_settings(const EditorSettings& settings);

// The stored theme when it is exactly "dark", "light" or "system", else "system".
std::string effective_theme(const EditorSettings& settings);
// The stored width when it is exactly "narrow", "default", "wide" or "full", else "default".
std::string effective_content_width(const EditorSettings& settings);

// Upgrades a block below version 2 in place: untouched version-1 defaults (lexend at 15 with the
// default width) become system at 16, sf-mono becomes jetbrains-mono, merriweather becomes
// georgia and inter becomes system; the version becomes 2. True whenever the version was below
// 2, even if nothing else changed; a block at 2 or more is left alone (false).
bool migrate_editor_defaults(EditorSettings& settings);

// The CSS font stacks of a prose or code key; a key outside its table is taken as a family name
// ("'Foo', sans-serif" / "'Foo', monospace"), written as one CSS string (quote, backslash, "<"
// and control characters escaped), so no name can end the declaration or add a rule.
std::string css_string(std::string_view text);
std::string prose_font_stack(std::string_view key);
std::string code_font_stack(std::string_view key);
inline std::string prose_font_css_family(std::string_view key) { return prose_font_stack(key); }
inline std::string code_font_css_family(std::string_view key) { return code_font_stack(key); }

// The label of a key of either table; another key gives itself with each "-" turned into a space.
std::string font_label(std::string_view key);

struct FontOption {
    std::string key;
    std::string label;
    std::string css;
};

// The six prose and five code options, in table order, independent of the user's settings.
struct AvailableFonts {
    std::vector<FontOption> prose;
    std::vector<FontOption> code;
};

AvailableFonts get_available_fonts();

nlohmann::ordered_json to_json(const FontOption& option);    // {key, label, css}
nlohmann::ordered_json to_json(const AvailableFonts& fonts); // {prose, code}
// The record as stored, its keys in table order.
nlohmann::ordered_json to_json(const EditorSettings& settings);

// What `get_editor_settings` answers: the stored values, except the effective width and theme,
// followed by `prose_font_family` and `code_font_family`.
nlohmann::ordered_json editor_settings_view(const EditorSettings& settings);

// The page's form: an object by exact key (unknown keys ignored, a missing key its per-key
// default, null refused everywhere); any other value is refused.
Result<EditorSettings> decode_json(const nlohmann::ordered_json& value, std::type_identity<EditorSettings>);

// `stored` with the fields `change` names set to its values, in the page's form; every field it
// does not name keeps its stored value. Refused as decode_json refuses.
Result<EditorSettings> changed_editor_settings(EditorSettings stored, const nlohmann::ordered_json& change);

} // namespace ostrel

/*
 * Checks, upgrades and presents the editor's appearance settings from constant tables of widths,
 * themes and fonts. An unknown width or theme is refused by the check before saving, but replaced
 * by a default in the view, which leaves the stored record alone. An unknown font key is accepted
 * and turned into a quoted CSS family name. Reading, partial changes and writing of JSON share one
 * field table, so they agree on the keys.
 */
#include "settings/editor_settings.hpp"

#include <array>

#include "util/json/json_fields.hpp"

namespace ostrel {

namespace {

// The views point at string literals, so the tables can be constants and a row can be handed out
// by pointer.
struct FontRow {
    std::string_view key;
    std::string_view label;
    std::string_view css;
};

// The stack of the system key names Segoe UI in double quotes; all other stacks quote family
// names with single quotes.
constexpr std::array<FontRow, 6> kProseFonts{{
    {"system", "System", R"(system-ui, -apple-system, BlinkMacSystemFont, "Segoe UI", sans-serif)"},
    {"liberation-sans", "Liberation Sans (Arial-compatible)", "'Liberation Sans', sans-serif"},
    {"atkinson", "Atkinson Hyperlegible", "'Atkinson Hyperlegible', sans-serif"},
    {"lexend", "Lexend", "'Lexend', sans-serif"},
    {"opendyslexic", "OpenDyslexic", "'OpenDyslexic', sans-serif"},
    {"georgia", "Georgia (serif)", "Georgia, Cambria, serif"},
}};

// No key stands in both font tables. `font_label` relies on this, as it searches the prose table
// first and would hide a code font of the same key.
constexpr std::array<FontRow, 5> kCodeFonts{{
    {"jetbrains-mono", "JetBrains Mono", "'JetBrains Mono', 'SF Mono', Monaco, Consolas, monospace"},
    {"fira-code", "Fira Code", "'Fira Code', 'JetBrains Mono', monospace"},
    {"source-code-pro", "Source Code Pro", "'Source Code Pro', 'SF Mono', monospace"},
    {"cascadia-code", "Cascadia Code", "'Cascadia Code', 'Consolas', monospace"},
    {"sf-mono", "SF Mono / Consolas", "'SF Mono', Menlo, Consolas, monospace"},
}};

// `effective_content_width` and `effective_theme` fall back to the literals "default" and
// "system", so these must stay in the two lists for the fallback to pass the check.
constexpr std::array<std::string_view, 4> kContentWidths{"narrow", "default", "wide", "full"};
constexpr std::array<std::string_view, 3> kThemes{"system", "light", "dark"};

// The comparison is exact, including case: "Wide" does not match "wide".
template <std::size_t N>
bool is_one_of(std::string_view value, const std::array<std::string_view, N>& allowed)
{
    for (auto name : allowed)
        if (name == value)
            return true;
    return false;
}

// The separator goes before each name but the first, as in "system, light, dark". The test for
// empty text works because no name is empty.
template <std::size_t N>
std::string joined(const std::array<std::string_view, N>& names)
{
    std::string text;
    for (auto name : names) {
        if (!text.empty())
            text += ", ";
        text += name;
    }
    return text;
}

// The row belongs to a constant table, so the pointer stays valid. Null tells the caller to build
// its own fallback.
template <std::size_t N>
const FontRow* find_font(const std::array<FontRow, N>& table, std::string_view key)
{
    for (const auto& row : table)
        if (row.key == key)
            return &row;
    return nullptr;
}

template <std::size_t N>
std::vector<FontOption> options_of(const std::array<FontRow, N>& table)
{
    std::vector<FontOption> options;
    for (const auto& row : table)
        options.push_back({std::string(row.key), font_label(row.key), std::string(row.css)});
    return options;
}

} // namespace

std::span<const std::string_view> editor_content_widths() { return kContentWidths; }

EditorSettings default_editor_settings()
{
    EditorSettings settings;
    // The member initialiser gives 1, under which the migration would take a new record for an old
    // one.
    settings.defaults_version = kEditorDefaultsVersion;
    return settings;
}

std::optional<std::string> validate_editor_settings(const EditorSettings& settings)
{
    if (!is_one_of(settings.content_width, kContentWidths))
        return str_cat("invalid content_width '", settings.content_width, "' (expected one of: ", joined(kContentWidths), ")");
    if (!is_one_of(settings.theme, kThemes))
        return str_cat("invalid theme '", settings.theme, "' (expected one of: ", joined(kThemes), ")");
    return std::nullopt;
}

std::string effective_theme(const EditorSettings& settings)
{
    return is_one_of(settings.theme, kThemes) ? settings.theme : std::string("system");
}

std::string effective_content_width(const EditorSettings& settings)
{
    return is_one_of(settings.content_width, kContentWidths) ? settings.content_width : std::string("default");
}

// A version-1 record with lexend, 15, default width and sf-mono ends as system, 16 and
// jetbrains-mono. One with inter at 15 becomes system but keeps 15, since the size moves only with
// the whole trio.
bool migrate_editor_defaults(EditorSettings& settings)
{
    if (settings.defaults_version >= kEditorDefaultsVersion)
        return false;
    // Only the untouched version-1 trio moves; a user's own "lexend" at 18 stays.
    if (settings.font_prose == "lexend" && settings.font_size == 15 && settings.content_width == "default") {
        settings.font_prose = "system";
        settings.font_size = 16;
    }
    // Tested apart from the prose font, so it also applies to a customised record.
    if (settings.font_code == "sf-mono")
        settings.font_code = "jetbrains-mono";
    // Two prose keys of version 1 that the table no longer offers.
    if (settings.font_prose == "merriweather")
        settings.font_prose = "georgia";
    else if (settings.font_prose == "inter")
        settings.font_prose = "system";
    // Set even when no font moved. It makes the upgrade happen once: a user who picks sf-mono
    // afterwards keeps it.
    settings.defaults_version = kEditorDefaultsVersion;
    return true;
}

// The result includes its quotes: O'Neil becomes 'O\'Neil'.
std::string css_string(std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string quoted = "'";
    for (const char c : text) {
        // Where `char` is signed, bytes of non-ASCII UTF-8 are negative and would pass for control
        // characters; as unsigned values they reach the last branch and are copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\'' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte == 0x7f || c == '<') {
            // A code point escape, ended by a space, for what may not stand in a string as it is
            // (and "<", so the text can never close a style element around it).
            quoted += '\\';
            // A leading zero digit is left out: a newline (0x0a) gives "\a " and "<" (0x3c) gives
            // "\3c ". The closing space matters in "<b", written "\3c b", where the b would
            // otherwise be read as a third hex digit.
            if (byte >= 0x10)
                quoted += kHex[byte >> 4];
            quoted += kHex[byte & 15];
            quoted += ' ';
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}

std::string prose_font_stack(std::string_view key)
{
    if (const auto* row = find_font(kProseFonts, key))
        return std::string(row->css);
    // The whole key becomes one family: "Foo, Bar" gives "'Foo, Bar', sans-serif", not two
    // families.
    return str_cat(css_string(key), ", sans-serif");
}

// Only the code table is searched, so a prose key such as "lexend" gives "'lexend', monospace".
std::string code_font_stack(std::string_view key)
{
    if (const auto* row = find_font(kCodeFonts, key))
        return std::string(row->css);
    return str_cat(css_string(key), ", monospace");
}

std::string font_label(std::string_view key)
{
    if (const auto* row = find_font(kProseFonts, key))
        return std::string(row->label);
    if (const auto* row = find_font(kCodeFonts, key))
        return std::string(row->label);
    // "my-font" becomes "my font"; the case of the letters is kept.
    std::string label(key);
    for (auto& character : label)
        if (character == '-')
            character = ' ';
    return label;
}

AvailableFonts get_available_fonts() { return {options_of(kProseFonts), options_of(kCodeFonts)}; }

nlohmann::ordered_json to_json(const FontOption& option)
{
    // An ordered object keeps the order of insertion, so these assignments fix the order of the
    // keys in the output.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["key"] = option.key;
    object["label"] = option.label;
    object["css"] = option.css;
    return object;
}

nlohmann::ordered_json to_json(const AvailableFonts& fonts)
{
    auto list = [](const std::vector<FontOption>& options) {
        // Made an array explicitly, so an empty list is written as [] and not as null.
        nlohmann::ordered_json items = nlohmann::ordered_json::array();
        for (const auto& option : options)
            items.push_back(to_json(option));
        return items;
    };
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["prose"] = list(fonts.prose);
    object["code"] = list(fonts.code);
    return object;
}

nlohmann::ordered_json to_json(const EditorSettings& settings)
{
    return json::write_fields(settings, kEditorSettingsFields<nlohmann::ordered_json>);
}

nlohmann::ordered_json editor_settings_view(const EditorSettings& settings)
{
    // Width and theme are already in the object, so assigning them replaces the values where they
    // stand; the two font families are new keys and go to the end. A stored width "Wide" is shown
    // as "default".
    auto object = to_json(settings);
    object["content_width"] = effective_content_width(settings);
    object["theme"] = effective_theme(settings);
    object["prose_font_family"] = prose_font_stack(settings.font_prose);
    object["code_font_family"] = code_font_stack(settings.font_code);
    return object;
}

// The unnamed tag parameter selects this overload by the wanted type, since C++ cannot overload on
// the return type alone.
Result<EditorSettings> decode_json(const nlohmann::ordered_json& value, std::type_identity<EditorSettings>)
{
    // The page always sends an object; an array would set the fields by position.
    if (!value.is_object())
        return fail(json::mismatch(value, "struct EditorSettings"));
    return json::read_record(value, "struct EditorSettings", kEditorSettingsFields<nlohmann::ordered_json>);
}

// `stored` is taken by value, so a change refused halfway leaves the caller's record untouched.
// Allowed widths and themes are not checked here; `validate_editor_settings` is a separate step.
Result<EditorSettings> changed_editor_settings(EditorSettings stored, const nlohmann::ordered_json& change)
{
    OSTREL_TRY_VOID(json::read_fields(change, "struct EditorSettings", kEditorSettingsFields<nlohmann::ordered_json>, stored,
                                      json::RecordForm::Object));
    return stored;
}

} // namespace ostrel

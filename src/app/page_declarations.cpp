#include "app/page_declarations.hpp"

#include <algorithm>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/command_table.hpp"
#include "database/stored_settings.hpp"
#include "settings/editor_settings.hpp"
#include "util/json/json_fields.hpp"

namespace ostrel {

namespace {

// The texts written here are names and keys of the back end's own declarations: none holds a
// quote or a backslash, so they are written between single quotes as they are.
std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

template <class Texts>
std::string quoted_list(const Texts& texts, std::string_view separator)
{
    std::string list;
    for (std::string_view text : texts)
        list += (list.empty() ? "" : std::string(separator)) + quoted(text);
    return list;
}

std::string generated_by(std::string_view declaration)
{
    return "// Generated from " + std::string(declaration) +
           "\n// by `cmake --build build --target page-declarations`; a back-end test fails while this file\n"
           "// differs from what the declaration gives. Do not edit it by hand.\n\n";
}

// An optional argument's type: absent and null both give none.
std::string nullable(std::string type) { return type == "unknown" ? type : type + " | null"; }

std::vector<const CommandRow*> rows_by_name()
{
    std::vector<const CommandRow*> rows;
    for (const auto& row : command_table())
        rows.push_back(&row);
    std::sort(rows.begin(), rows.end(), [](const CommandRow* a, const CommandRow* b) { return a->name < b->name; });
    return rows;
}

std::string command_row_line(const CommandRow& row)
{
    std::vector<std::string_view> keys;
    std::string bytes;
    for (const auto& declared : row.args) {
        keys.push_back(declared.key);
        if (declared.kind == ArgKind::Bytes)
            bytes = ", bytes: " + quoted(declared.key);
    }
    return "  { name: " + quoted(row.name) + ", mode: " + (row.mode == CommandMode::Sync ? "'sync'" : "'async'") +
           ", args: [" + quoted_list(keys, ", ") + "]" + bytes +
           (row.payload == Payload::RawBytes ? ", rawBody: true" : "") + " },\n";
}

// The JSON arguments' type: every declared key but the bytes, which travel beside them.
std::string command_args_type(const CommandRow& row)
{
    std::string members;
    for (const auto& declared : row.args) {
        if (declared.kind == ArgKind::Bytes)
            continue;
        members += std::string(members.empty() ? " " : "; ") + "readonly " + std::string(declared.key) +
                   (declared.required ? ": " + declared.type->page_type() : "?: " + nullable(declared.type->page_type()));
    }
    return members.empty() ? "Record<string, never>" : "{" + members + " }";
}

std::string command_table_file()
{
    const auto rows = rows_by_name();
    std::string text = generated_by("the back end's command table (src/app/command_table.cpp)");
    std::string args;
    for (const auto* row : rows)
        args += "  " + std::string(row->name) + ": " + command_args_type(*row) + ";\n";
    if (args.find("EditorSettingsRecord") != std::string::npos)
        text += "import type { EditorSettingsRecord } from './editorSettingsRecord';\n\n";
    text += "/** Every command: its mode and the keys of its arguments in the handler's order. */\n";
    text += "export const COMMAND_TABLE = [\n";
    for (const auto* row : rows)
        text += command_row_line(*row);
    text += "] as const;\n\n";
    text += "/** Each command's JSON arguments as its handler reads them; bytes go beside them. */\n";
    text += "export interface CommandArgs {\n" + args + "}\n";
    return text;
}

std::string page_type_of_value(const nlohmann::ordered_json& value)
{
    if (value.is_string())
        return "string";
    if (value.is_boolean())
        return "boolean";
    return "number";
}

// The record's fields are typed by the values of a new record, which holds every field.
std::string editor_settings_file()
{
    const auto record = to_json(default_editor_settings());
    const auto view = editor_settings_view(default_editor_settings());
    std::string text = generated_by("the editor settings' field table (src/settings/editor_settings.hpp)");
    text += "/** The editor settings as stored, its fields in the table's order. */\n";
    text += "export interface EditorSettingsRecord {\n";
    for (const auto& field : kEditorSettingsFields<nlohmann::ordered_json>)
        text += "  readonly " + std::string(field.name) + ": " + page_type_of_value(record.at(field.name)) + ";\n";
    text += "}\n\n";
    text += "/** What `get_editor_settings` answers: the record and the CSS families of its fonts. */\n";
    text += "export interface EditorSettingsView extends EditorSettingsRecord {\n";
    for (const auto& [key, value] : view.items())
        if (!record.contains(key))
            text += "  readonly " + key + ": " + page_type_of_value(value) + ";\n";
    text += "}\n\n";
    text += "/** The widths of the text column a record may hold. */\n";
    text += "export type ContentWidth = " + quoted_list(editor_content_widths(), " | ") + ";\n";
    return text;
}

std::string stored_settings_file()
{
    std::string text = generated_by("the key-value settings' table (src/database/stored_settings.hpp)");
    text += "/** The keys of the key-value settings known by name, by the page's names for them. */\n";
    text += "export const SETTING_KEYS = {\n";
    for (const auto& setting : kStoredSettings)
        text += "  " + std::string(setting.page_name) + ": " + quoted(setting.key) + ",\n";
    text += "} as const;\n\n";
    text += "/** The texts a setting is written as, where it holds one of a few. */\n";
    text += "export const SETTING_CHOICES = {\n";
    for (const auto& setting : kStoredSettings)
        if (!setting.choices.empty())
            text += "  " + std::string(setting.page_name) + ": [" + quoted_list(setting.choices, ", ") + "],\n";
    text += "} as const;\n";
    return text;
}

} // namespace

std::vector<PageDeclarationFile> page_declaration_files()
{
    return {
        {"ipc/commandTable.ts", command_table_file()},
        {"ipc/editorSettingsRecord.ts", editor_settings_file()},
        {"ipc/storedSettings.ts", stored_settings_file()},
    };
}

} // namespace ostrel

#include "settings/user_config_yaml.hpp"

#include <string>

#include "util/yaml/yaml_emit.hpp"
#include "util/yaml/yaml_fields.hpp"

namespace ostrel {

using yaml::Cursor;
using yaml::Node;

Result<WorkspaceRoot> read_workspace_root_value(const Cursor& at)
{
    return yaml::read_record(at, RecordFields<WorkspaceRoot>::expected, kWorkspaceRootFields<Cursor>);
}

// Per-key defaults: a block without `defaults_version` is version 1.
Result<EditorSettings> read_editor_settings_value(const Cursor& at)
{
    return yaml::read_record(at, RecordFields<EditorSettings>::expected, kEditorSettingsFields<Cursor>);
}

// A present block takes the default placement for each placement key it lacks.
Result<OstrelsUiSettings> read_ostrels_ui_value(const Cursor& at)
{
    return yaml::read_record(at, RecordFields<OstrelsUiSettings>::expected, kOstrelsUiFields<Cursor>);
}

Result<UserConfig> read_user_config_value(const Cursor& at)
{
    return yaml::read_record(at, "struct UserConfig", kUserConfigFields<Cursor>);
}

Result<UserConfig> deserialize_user_config(std::string_view text)
{
    return yaml::decode(text, read_user_config_value, yaml::EmptyText::ReadEmpty);
}

Result<UserConfig> deserialize_user_config_tree(const Node& tree) { return yaml::decode_tree(tree, read_user_config_value); }

Result<WorkspaceRoot> deserialize_workspace_root_tree(const Node& tree)
{
    return yaml::decode_tree(tree, read_workspace_root_value);
}

// Texts are written as quoted scalars so the writer knows they mean text; it still writes them
// plain wherever the plain form reads back as the same text.
Node user_config_to_tree(const UserConfig& config) { return yaml::write_fields(config, kUserConfigFields<Cursor>); }

Result<std::string> serialize_user_config(const UserConfig& config) { return yaml::emit(user_config_to_tree(config)); }

} // namespace ostrel

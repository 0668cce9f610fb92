#pragma once

// The YAML forms of `UserConfig`: the strict reading of settings.yaml's text, the reading of a
// tree parsed before (the salvage of a damaged file reads that way), and the written form.
//
// Strict reading: the document is one mapping (an empty text reads as an empty one); keys are
// compared exactly; a missing key takes its default at every level (only a root's `path` is
// required); a key that names no field is skipped with its whole value; a field given twice, or
// any value of the wrong kind anywhere, fails the whole read with the YAML reader's message,
// which names the key path and the place ("editor: invalid type: string \"big\", expected u32
// at line 7 column 14").
//
// The tree reading differs in three points: a null counts as an empty record or list; a number
// or boolean is not taken as text; the embedding source may be given as a tag.
//
// Written form: the seven keys in field order, each section in its own field order; a placement
// writes `max_visible` only when set; every text reads back as the same text.

#include <string>
#include <string_view>

#include "settings/user_config.hpp"
#include "util/result.hpp"
#include "util/yaml/yaml_node.hpp"
#include "util/yaml/yaml_reader.hpp"

namespace ostrel {

// The settings file's text read strictly.
Result<UserConfig> deserialize_user_config(std::string_view text);

// A parsed tree read as a `UserConfig` (the tree rules).
Result<UserConfig> deserialize_user_config_tree(const yaml::Node& tree);

// One parsed tree read as a `WorkspaceRoot` (the tree rules).
Result<WorkspaceRoot> deserialize_workspace_root_tree(const yaml::Node& tree);

// The record as a YAML tree with the written keys and order; reading it back with the tree rules
// gives the same record.
yaml::Node user_config_to_tree(const UserConfig& config);

// The settings file's text. Fails only if the YAML writer fails.
Result<std::string> serialize_user_config(const UserConfig& config);

// The record readers, for callers that read these sections inside documents of their own.
Result<UserConfig> read_user_config_value(const yaml::Cursor& at);
Result<EditorSettings> read_editor_settings_value(const yaml::Cursor& at);
Result<OstrelsUiSettings> read_ostrels_ui_value(const yaml::Cursor& at);
Result<WorkspaceRoot> read_workspace_root_value(const yaml::Cursor& at);

} // namespace ostrel

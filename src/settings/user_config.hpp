#pragma once

// The user settings record, `UserConfig`: what settings.yaml in the application data folder
// holds outside the database. Plain values owned by whoever read them; texts are UTF-8.

#include <string>
#include <string_view>
#include <vector>

#include "settings/editor_settings.hpp"
#include "settings/ostrels_ui_settings.hpp"

namespace ostrel {

// The source of embeddings, written as the plain words "local" and "open_a_i".
enum class EmbeddingModelType { Local, OpenAI };

template <>
struct EnumNames<EmbeddingModelType> {
    static constexpr std::string_view names[] = {"local", "open_a_i"};
};

// One workspace root, as stored: the path is neither expanded nor resolved when read (it may
// begin with "~"); see workspace_roots.hpp for how it is used.
struct WorkspaceRoot {
    std::string path;
    bool indexing = false;

    bool operator==(const WorkspaceRoot&) const = default;
};

struct WorkspaceConfig {
    std::vector<WorkspaceRoot> roots; // in the user's order

    bool operator==(const WorkspaceConfig&) const = default;
};

// Fields in the written order. The member initialisers are the values of missing keys, so a
// default-constructed record equals `default_user_config()`.
struct UserConfig {
    bool embeddings_enabled = true;
    EmbeddingModelType embedding_model = EmbeddingModelType::Local;
    bool background_indexing = true;
    bool auto_suggest_categories = true;
    OstrelsUiSettings ostrels_ui = default_ostrels_ui_settings();
    EditorSettings editor = default_editor_settings();
    WorkspaceConfig workspaces;

    bool operator==(const UserConfig&) const = default;
};

// The field tables, in the written order (`Value` is the YAML cursor or a JSON value). Only a
// root's `path` is required.
template <class Value>
inline constexpr Field<WorkspaceRoot, Value> kWorkspaceRootFields[] = {
    member<Value, &WorkspaceRoot::path>("path", Presence::Required),
    member<Value, &WorkspaceRoot::indexing>("indexing"),
};

template <>
struct RecordFields<WorkspaceRoot> {
    static constexpr std::string_view expected = "struct WorkspaceRoot";
    template <class Value> static constexpr const auto& table() { return kWorkspaceRootFields<Value>; }
};

template <class Value>
inline constexpr Field<WorkspaceConfig, Value> kWorkspaceConfigFields[] = {
    member<Value, &WorkspaceConfig::roots>("roots"),
};

template <>
struct RecordFields<WorkspaceConfig> {
    static constexpr std::string_view expected = "struct WorkspaceConfig";
    template <class Value> static constexpr const auto& table() { return kWorkspaceConfigFields<Value>; }
};

template <class Value>
inline constexpr Field<UserConfig, Value> kUserConfigFields[] = {
    member<Value, &UserConfig::embeddings_enabled>("embeddings_enabled"),
    member<Value, &UserConfig::embedding_model>("embedding_model"),
    member<Value, &UserConfig::background_indexing>("background_indexing"),
    member<Value, &UserConfig::auto_suggest_categories>("auto_suggest_categories"),
    member<Value, &UserConfig::ostrels_ui>("ostrels_ui"),
    member<Value, &UserConfig::editor>("editor"),
    member<Value, &UserConfig::workspaces>("workspaces"),
};

// What an empty mapping reads as: every switch on, local embeddings, the default Ostrels-UI and
// editor sections (editor at version 2), no roots. Cannot fail.
UserConfig default_user_config();

} // namespace ostrel

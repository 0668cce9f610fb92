#pragma once

// The user settings record, `UserConfig`: what settings.yaml in the application data folder
// holds outside the database. Plain values owned by whoever read them; texts are UTF-8.

#include <string>
#include <vector>

#include "settings/editor_settings.hpp"
#include "settings/ostrels_ui_settings.hpp"

namespace ostrel {

// The source of embeddings, written as the plain words "local" and "open_a_i".
enum class EmbeddingModelType { Local, OpenAI };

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

inline constexpr std::string_view kUserConfigFields[] = {
    "embeddings_enabled", "embedding_model", "background_indexing", "auto_suggest_categories",
    "ostrels_ui", "editor", "workspaces"};
inline constexpr std::string_view kEmbeddingModelNames[] = {"local", "open_a_i"};

// What an empty mapping reads as: every switch on, local embeddings, the default Ostrels-UI and
// editor sections (editor at version 2), no roots. Cannot fail.
UserConfig default_user_config();

} // namespace ostrel

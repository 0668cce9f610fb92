#include "settings/user_config_yaml.hpp"

#include <string>

#include "util/yaml/yaml_emit.hpp"

namespace ostrel {

namespace {

using yaml::Cursor;
using yaml::Node;

constexpr std::string_view kWorkspaceFields[] = {"roots"};
constexpr std::string_view kRootFields[] = {"path", "indexing"};

Result<std::vector<std::string>> read_text_list(const Cursor& at)
{
    auto list = OSTREL_TRY(at.read_sequence());
    std::vector<std::string> items;
    while (auto item = OSTREL_TRY(list.next()))
        items.push_back(OSTREL_TRY(item->read_string()));
    return items;
}

Result<PlacementSettings> read_placement(const Cursor& at)
{
    auto map = OSTREL_TRY(at.read_map("struct PlacementSettings", kPlacementFields));
    PlacementSettings placement;
    while (auto field = OSTREL_TRY(map.next())) {
        switch (field->index) {
        case 0: placement.enabled = OSTREL_TRY(field->value.read_bool()); break;
        case 1: placement.items = OSTREL_TRY(read_text_list(field->value)); break;
        case 2:
            placement.max_visible = OSTREL_TRY(field->value.read_optional([](const Cursor& limit) { return limit.read_u32(); }));
            break;
        default: OSTREL_TRY_VOID(field->value.skip());
        }
    }
    return placement;
}

Result<CommandPaletteSettings> read_command_palette(const Cursor& at)
{
    auto map = OSTREL_TRY(at.read_map("struct CommandPaletteSettings", kCommandPaletteFields));
    CommandPaletteSettings palette;
    while (auto field = OSTREL_TRY(map.next())) {
        switch (field->index) {
        case 0: palette.enabled = OSTREL_TRY(field->value.read_bool()); break;
        case 1: palette.show_recent = OSTREL_TRY(field->value.read_bool()); break;
        case 2: palette.recent_limit = OSTREL_TRY(field->value.read_u32()); break;
        default: OSTREL_TRY_VOID(field->value.skip());
        }
    }
    return palette;
}

// A later entry for the same recipe replaces the earlier one.
Result<OstrelShortcuts> read_shortcuts(const Cursor& at)
{
    auto map = OSTREL_TRY(at.read_map(decode::kMap));
    OstrelShortcuts shortcuts;
    while (auto field = OSTREL_TRY(map.next()))
        shortcuts[field->key] = OSTREL_TRY(field->value.read_string());
    return shortcuts;
}

Result<WorkspaceConfig> read_workspaces(const Cursor& at)
{
    auto map = OSTREL_TRY(at.read_map("struct WorkspaceConfig", kWorkspaceFields));
    WorkspaceConfig workspaces;
    while (auto field = OSTREL_TRY(map.next())) {
        if (field->index == 0) {
            auto list = OSTREL_TRY(field->value.read_sequence());
            std::vector<WorkspaceRoot> roots;
            while (auto item = OSTREL_TRY(list.next()))
                roots.push_back(OSTREL_TRY(read_workspace_root_value(*item)));
            workspaces.roots = std::move(roots);
        } else {
            OSTREL_TRY_VOID(field->value.skip());
        }
    }
    return workspaces;
}

// Texts are written as quoted scalars so the writer knows they mean text; it still writes them
// plain wherever the plain form reads back as the same text.
Node text_node(const std::string& text) { return Node::scalar(text, yaml::ScalarStyle::SingleQuoted); }
Node bool_node(bool value) { return yaml::plain(value ? "true" : "false"); }
Node number_node(std::uint64_t value) { return yaml::plain(std::to_string(value)); }

Node text_list_node(const std::vector<std::string>& texts)
{
    std::vector<Node> items;
    items.reserve(texts.size());
    for (const auto& text : texts)
        items.push_back(text_node(text));
    return Node::sequence(std::move(items));
}

Node placement_node(const PlacementSettings& placement)
{
    std::vector<yaml::Entry> entries{
        {yaml::plain("enabled"), bool_node(placement.enabled)},
        {yaml::plain("items"), text_list_node(placement.items)},
    };
    if (placement.max_visible)
        entries.push_back({yaml::plain("max_visible"), number_node(*placement.max_visible)});
    return Node::mapping(std::move(entries));
}

Node ostrels_ui_node(const OstrelsUiSettings& settings)
{
    std::vector<yaml::Entry> shortcuts;
    for (const auto& [recipe_id, keys] : settings.shortcuts)
        shortcuts.push_back({text_node(recipe_id), text_node(keys)});
    const auto& palette = settings.command_palette;
    return Node::mapping({
        {yaml::plain("quick_actions"), placement_node(settings.quick_actions)},
        {yaml::plain("selection_toolbar"), placement_node(settings.selection_toolbar)},
        {yaml::plain("file_context_menu"), placement_node(settings.file_context_menu)},
        {yaml::plain("command_palette"), Node::mapping({
                                             {yaml::plain("enabled"), bool_node(palette.enabled)},
                                             {yaml::plain("show_recent"), bool_node(palette.show_recent)},
                                             {yaml::plain("recent_limit"), number_node(palette.recent_limit)},
                                         })},
        {yaml::plain("shortcuts"), Node::mapping(std::move(shortcuts))},
    });
}

Node editor_node(const EditorSettings& editor)
{
    return Node::mapping({
        {yaml::plain("font_prose"), text_node(editor.font_prose)},
        {yaml::plain("font_code"), text_node(editor.font_code)},
        {yaml::plain("font_code_ligatures"), bool_node(editor.font_code_ligatures)},
        {yaml::plain("font_size"), number_node(editor.font_size)},
        {yaml::plain("content_width"), text_node(editor.content_width)},
        {yaml::plain("code_word_wrap"), bool_node(editor.code_word_wrap)},
        {yaml::plain("render_mermaid"), bool_node(editor.render_mermaid)},
        {yaml::plain("theme"), text_node(editor.theme)},
        {yaml::plain("defaults_version"), number_node(editor.defaults_version)},
    });
}

Node workspaces_node(const WorkspaceConfig& workspaces)
{
    std::vector<Node> roots;
    for (const auto& root : workspaces.roots)
        roots.push_back(Node::mapping({
            {yaml::plain("path"), text_node(root.path)},
            {yaml::plain("indexing"), bool_node(root.indexing)},
        }));
    return Node::mapping({{yaml::plain("roots"), Node::sequence(std::move(roots))}});
}

} // namespace

Result<WorkspaceRoot> read_workspace_root_value(const Cursor& at)
{
    auto map = OSTREL_TRY(at.read_map("struct WorkspaceRoot", kRootFields));
    WorkspaceRoot root;
    while (auto field = OSTREL_TRY(map.next())) {
        switch (field->index) {
        case 0: root.path = OSTREL_TRY(field->value.read_string()); break;
        case 1: root.indexing = OSTREL_TRY(field->value.read_bool()); break;
        default: OSTREL_TRY_VOID(field->value.skip());
        }
    }
    OSTREL_TRY_VOID(map.require(0));
    return root;
}

Result<EditorSettings> read_editor_settings_value(const Cursor& at)
{
    auto map = OSTREL_TRY(at.read_map("struct EditorSettings", kEditorSettingsFields));
    EditorSettings editor; // per-key defaults: a block without `defaults_version` is version 1
    while (auto field = OSTREL_TRY(map.next())) {
        const auto& value = field->value;
        switch (field->index) {
        case 0: editor.font_prose = OSTREL_TRY(value.read_string()); break;
        case 1: editor.font_code = OSTREL_TRY(value.read_string()); break;
        case 2: editor.font_code_ligatures = OSTREL_TRY(value.read_bool()); break;
        case 3: editor.font_size = OSTREL_TRY(value.read_u32()); break;
        case 4: editor.content_width = OSTREL_TRY(value.read_string()); break;
        case 5: editor.code_word_wrap = OSTREL_TRY(value.read_bool()); break;
        case 6: editor.render_mermaid = OSTREL_TRY(value.read_bool()); break;
        case 7: editor.theme = OSTREL_TRY(value.read_string()); break;
        case 8: editor.defaults_version = OSTREL_TRY(value.read_u32()); break;
        default: OSTREL_TRY_VOID(value.skip());
        }
    }
    return editor;
}

Result<OstrelsUiSettings> read_ostrels_ui_value(const Cursor& at)
{
    auto map = OSTREL_TRY(at.read_map("struct OstrelsUiSettings", kOstrelsUiFields));
    // A present block takes the default placement for each placement key it lacks.
    auto settings = default_ostrels_ui_settings();
    while (auto field = OSTREL_TRY(map.next())) {
        const auto& value = field->value;
        switch (field->index) {
        case 0: settings.quick_actions = OSTREL_TRY(read_placement(value)); break;
        case 1: settings.selection_toolbar = OSTREL_TRY(read_placement(value)); break;
        case 2: settings.file_context_menu = OSTREL_TRY(read_placement(value)); break;
        case 3: settings.command_palette = OSTREL_TRY(read_command_palette(value)); break;
        case 4: settings.shortcuts = OSTREL_TRY(read_shortcuts(value)); break;
        default: OSTREL_TRY_VOID(value.skip());
        }
    }
    return settings;
}

Result<UserConfig> read_user_config_value(const Cursor& at)
{
    auto map = OSTREL_TRY(at.read_map("struct UserConfig", kUserConfigFields));
    UserConfig config;
    while (auto field = OSTREL_TRY(map.next())) {
        const auto& value = field->value;
        switch (field->index) {
        case 0: config.embeddings_enabled = OSTREL_TRY(value.read_bool()); break;
        case 1:
            config.embedding_model = OSTREL_TRY(value.read_variant(kEmbeddingModelNames)) == 0 ? EmbeddingModelType::Local
                                                                                             : EmbeddingModelType::OpenAI;
            break;
        case 2: config.background_indexing = OSTREL_TRY(value.read_bool()); break;
        case 3: config.auto_suggest_categories = OSTREL_TRY(value.read_bool()); break;
        case 4: config.ostrels_ui = OSTREL_TRY(read_ostrels_ui_value(value)); break;
        case 5: config.editor = OSTREL_TRY(read_editor_settings_value(value)); break;
        case 6: config.workspaces = OSTREL_TRY(read_workspaces(value)); break;
        default: OSTREL_TRY_VOID(value.skip());
        }
    }
    return config;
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

Node user_config_to_tree(const UserConfig& config)
{
    return Node::mapping({
        {yaml::plain("embeddings_enabled"), bool_node(config.embeddings_enabled)},
        {yaml::plain("embedding_model"),
         yaml::plain(config.embedding_model == EmbeddingModelType::Local ? "local" : "open_a_i")},
        {yaml::plain("background_indexing"), bool_node(config.background_indexing)},
        {yaml::plain("auto_suggest_categories"), bool_node(config.auto_suggest_categories)},
        {yaml::plain("ostrels_ui"), ostrels_ui_node(config.ostrels_ui)},
        {yaml::plain("editor"), editor_node(config.editor)},
        {yaml::plain("workspaces"), workspaces_node(config.workspaces)},
    });
}

Result<std::string> serialize_user_config(const UserConfig& config) { return yaml::emit(user_config_to_tree(config)); }

} // namespace ostrel

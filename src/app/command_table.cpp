// The fixed table of the commands the page can call: name, mode and the arguments the page sends,
// each with the type its handler reads it as, in the handler's order (command_args.hpp). Handlers
// are bound separately by each command group (CommandHandlers in dispatcher.hpp;
// src/commands/bind_all.cpp binds them all); a row without a handler is refused like an unknown
// name. A handler takes its shared services by type (CommandCall::require); the row does not list
// them. The page's typed client, web/src/ipc/commandTable.ts, is generated from this table
// (app/page_declarations.hpp).

#include "app/command_table.hpp"

#include "app/menu_items.hpp"
#include "chat_context/user_context.hpp"
#include "chat_history/chat_message_record.hpp"
#include "doc_templates/format.hpp"
#include "doc_templates/library.hpp"
#include "document_files/inspect/file_pick.hpp"
#include "documents/document_details_records.hpp"
#include "documents/document_records.hpp"
#include "documents/draft_snapshot_records.hpp"
#include "export/export_images.hpp"
#include "inline_insert/inline_insert.hpp"
#include "legal/acceptance_input.hpp"
#include "models/output_type.hpp"
#include "ostrels/batch/retry_state.hpp"
#include "ostrels/execution_context.hpp"
#include "ostrels/ostrel.hpp"
#include "ostrels/run/template_generation.hpp"
#include "placeholders/replace.hpp"
#include "playbook/exceptions.hpp"
#include "playbook/remediation.hpp"
#include "providers/llm_provider.hpp"
#include "settings/editor_settings.hpp"
#include "settings/ostrels_ui_settings.hpp"
#include "shell/file_dialogs.hpp"

namespace ostrel {

using namespace command_args;

// A row and its handler must change together, since CommandCall compares each read by key with the
// row when the handler runs, not when it is compiled. For search_chunks, reading `query` as a
// required text and `limit` with optional_arg<std::uint64_t> passes; renaming `limit` here alone
// makes that read fail for every call, whatever the page sent. The same key may have another type
// in another row: `provider` is a ProviderType in `chat` but a text in execute_ostrel_batch, so a
// read copied from one handler to another has to follow its own row.
const std::vector<CommandRow>& command_table()
{
    // Names run alphabetically within a group but not across groups (delete_secret comes after
    // legal_record_acceptances), so a search may not assume a sorted table. Declaring an argument
    // as a path rather than a text is what turns on the NUL test in find_member, and bytes_arg
    // accepts just arguments of the bytes kind. save_chat_attachment lists no arguments because
    // its whole body is the bytes. command_body_limits.cpp matches rows by name: if
    // write_filled_output were renamed here alone, it would fall back to the general body limit
    // and lose its own item limit, refusal text and reading of the array as bytes.
    static const std::vector<CommandRow> table = {
    // Application core
    {"clipboard_has_text", CommandMode::Sync, {}},
    {"drain_pending_open_files", CommandMode::Sync, {}},
    {"get_distribution_channel", CommandMode::Sync, {}},
    {"get_install_location_issue", CommandMode::Async, {}},
    {"menu_set_accelerators", CommandMode::Async, {arg<std::map<std::string, std::optional<std::string>>>("accelerators")}},
    {"menu_set_ostrels", CommandMode::Async, {arg<std::vector<DynamicMenuItem>>("items")}},
    {"session_restore_begin", CommandMode::Sync, {}},
    {"session_restore_end", CommandMode::Sync, {}},
    {"session_restore_was_interrupted", CommandMode::Sync, {}},
    {"support_diagnostics", CommandMode::Async, {}},

    // Database and acceptance records
    {"legal_get_document_content", CommandMode::Async, {text("id")}},
    {"legal_get_required_acceptances", CommandMode::Async, {}},
    {"legal_record_acceptances", CommandMode::Async, {arg<std::vector<legal::AcceptanceInput>>("documents")}},

    // Settings, secrets and release notes
    {"delete_secret", CommandMode::Sync, {text("key")}},
    {"disable_semantic_search", CommandMode::Async, {}},
    {"enable_semantic_search", CommandMode::Async, {}},
    {"get_auth_session", CommandMode::Sync, {}},
    {"get_available_fonts", CommandMode::Async, {}},
    {"get_current_changelog", CommandMode::Sync, {}},
    {"get_editor_settings", CommandMode::Async, {}},
    {"get_indexing_enabled", CommandMode::Async, {}},
    {"get_ostrels_ui_settings", CommandMode::Async, {}},
    {"get_secret_masked", CommandMode::Sync, {text("key")}},
    {"get_setting", CommandMode::Async, {text("key")}},
    {"has_secret", CommandMode::Sync, {text("key")}},
    {"is_system_font_available", CommandMode::Sync, {text("family")}},
    {"list_secrets", CommandMode::Sync, {}},
    {"list_system_fonts", CommandMode::Async, {}},
    {"migrate_secrets_to_keychain", CommandMode::Sync, {}},
    {"set_indexing_enabled", CommandMode::Async, {arg<bool>("enabled")}},
    {"set_secret", CommandMode::Sync, {text("key"), text("value")}},
    {"set_setting", CommandMode::Async, {text("key"), text("value")}},
    {"update_editor_settings", CommandMode::Async, {arg<EditorSettings>("settings")}},
    {"update_ostrels_ui_placement", CommandMode::Async, {text("placement"), arg<PlacementSettings>("settings")}},
    {"update_ostrels_ui_shortcuts", CommandMode::Async, {arg<OstrelShortcuts>("shortcuts")}},

    // Document files
    {"check_database_integrity", CommandMode::Async, {}},
    {"check_paths_are_directories", CommandMode::Async, {path_list("paths")}},
    {"commit_document_id", CommandMode::Async, {path("filePath"), text("candidateId")}},
    {"copy_external_file", CommandMode::Async, {path("sourcePath"), path("targetRoot"), path("targetFolder")}},
    {"create_config_file", CommandMode::Async, {path("folderName"), text("name")}},
    {"create_folder", CommandMode::Async, {path("rootPath"), path("relativePath")}},
    {"delete_config_file", CommandMode::Async, {path("path")}},
    {"file_exists", CommandMode::Async, {path("filePath")}},
    {"get_database_stats", CommandMode::Async, {}},
    {"get_document_by_path", CommandMode::Async, {path("filePath")}},
    {"get_document_id", CommandMode::Async, {path("filePath")}},
    {"get_document_path", CommandMode::Async, {text("documentId")}},
    {"get_file_info", CommandMode::Async, {path("path")}},
    {"index_file", CommandMode::Async, {path("filePath"), arg<bool>("mintIfMissing")}},
    {"list_app_data_config_files", CommandMode::Async, {}},
    {"list_indexed_documents", CommandMode::Async, {}},
    {"move_external_file", CommandMode::Async, {path("sourcePath"), path("targetRoot"), path("targetFolder")}},
    {"move_file", CommandMode::Async, {path("from"), path("to")}},
    {"move_folder", CommandMode::Async, {path("from"), path("to")}},
    {"move_to_trash", CommandMode::Async, {path("path")}},
    {"parse_document_content", CommandMode::Async, {text("content")}},
    {"parse_document_file", CommandMode::Async, {path("filePath")}},
    {"peek_or_generate_document_id", CommandMode::Async, {path("filePath")}},
    {"pick_open_path", CommandMode::Async, {arg<OpenPickKind>("kind"), optional_path("defaultDir"), optional_arg<std::vector<DialogFilter>>("filters")}},
    {"pick_output_folder", CommandMode::Async, {optional_path("defaultDir")}},
    {"pick_save_path", CommandMode::Async, {arg<SavePickKind>("kind"), optional_path("defaultName"), optional_path("defaultDir"), optional_arg<std::vector<DialogFilter>>("filters")}},
    {"read_binary_file", CommandMode::Async, {path("filePath")}},
    {"read_document_file", CommandMode::Async, {path("filePath")}},
    {"remove_from_index", CommandMode::Async, {path("filePath")}},
    {"rename_file", CommandMode::Async, {path("from"), path("to")}},
    {"reveal_in_finder", CommandMode::Async, {path("path")}},
    {"run_garbage_collection", CommandMode::Async, {arg<bool>("checkFiles")}},
    {"save_binary_file", CommandMode::Async, {path("filePath"), bytes("contents")}},
    {"save_document_file", CommandMode::Async, {path("filePath"), text("content")}},
    {"scan_config_folder", CommandMode::Async, {path("folderName")}},
    {"scan_directories_for_root", CommandMode::Async, {path("rootPath")}},
    {"scan_files_for_root", CommandMode::Async, {path("rootPath")}},
    {"sync_document_index", CommandMode::Async, {}},

    // Documents, workspace roots and drafts
    {"add_workspace_root", CommandMode::Async, {path("path")}},
    {"bootstrap_document_memory", CommandMode::Async, {path("path"), arg<providers::ProviderType>("provider"), optional_text("authToken")}},
    {"create_document", CommandMode::Async, {arg<documents::CreateDocument>("input")}},
    {"delete_document", CommandMode::Async, {text("id")}},
    {"discard_ephemeral_document", CommandMode::Async, {text("documentId")}},
    {"dismiss_config_recovery", CommandMode::Async, {}},
    {"draft_snapshot_delete", CommandMode::Async, {path("virtualPath")}},
    {"draft_snapshot_list", CommandMode::Async, {}},
    {"draft_snapshot_mark_closed", CommandMode::Async, {path("virtualPath")}},
    {"draft_snapshot_upsert", CommandMode::Async, {arg<documents::DraftSnapshotInput>("input")}},
    {"get_app_data_path", CommandMode::Async, {}},
    {"get_config_recovery_state", CommandMode::Async, {}},
    {"get_document", CommandMode::Async, {text("id")}},
    {"get_document_details", CommandMode::Sync, {path("path")}},
    {"get_document_outline", CommandMode::Async, {path("path")}},
    {"get_document_section", CommandMode::Async, {path("path"), text("section")}},
    {"list_documents", CommandMode::Async, {}},
    {"list_workspace_roots", CommandMode::Async, {}},
    {"pick_workspace_root", CommandMode::Async, {}},
    {"remove_workspace_root", CommandMode::Async, {path("path")}},
    {"reorder_workspace_roots", CommandMode::Async, {path_list("paths")}},
    {"restore_config_backup", CommandMode::Async, {}},
    {"toggle_root_indexing", CommandMode::Async, {path("path")}},
    {"update_document", CommandMode::Async, {text("id"), arg<documents::UpdateDocument>("input")}},
    {"update_document_details", CommandMode::Sync, {path("path"), arg<documents::DocumentDetailsUpdate>("updates")}},

    // AI providers and prompts
    {"cancel_chat", CommandMode::Sync, {text("documentId")}},
    {"chat", CommandMode::Async, {arg<providers::ProviderType>("provider"), arg<providers::CompletionRequest>("request"), optional_arg<OutputType>("outputType"), optional_text("wholeDocumentOstrelId"), optional_text("authToken"), optional_text("cancelKey")}},
    {"chat_document_with_tools", CommandMode::Async, {arg<providers::ProviderType>("provider"), text("documentId"), text("message"), optional_text("documentContent"), optional_text("documentTitle"), optional_text("model"), optional_arg<chat_context::UserContext>("userContext"), optional_text("authToken"), optional_path("filePath"), optional_arg<std::vector<chat_context::AttachmentMetaIn>>("attachments")}},
    {"embed", CommandMode::Async, {arg<providers::ProviderType>("provider"), arg<providers::EmbeddingRequest>("request")}},
    {"get_cost_summary", CommandMode::Sync, {optional_arg<std::uint32_t>("days")}},
    {"get_document_cost", CommandMode::Sync, {text("documentId")}},
    {"get_prompt", CommandMode::Sync, {text("id")}},
    {"get_prompt_details", CommandMode::Sync, {text("id")}},
    {"get_prompts_config_path", CommandMode::Sync, {}},
    {"get_prompts_overlay_state", CommandMode::Sync, {}},
    {"list_prompts", CommandMode::Sync, {}},
    {"reload_prompts", CommandMode::Sync, {}},
    {"reset_prompt_override", CommandMode::Sync, {text("id")}},
    {"restore_default_prompts", CommandMode::Sync, {}},
    {"set_prompt_override", CommandMode::Sync, {text("id"), text("system"), optional_text("user")}},

    // Chat conversation
    {"generate_inline_insert", CommandMode::Async, {arg<providers::ProviderType>("provider"), arg<inline_insert::InlineInsertInput>("input"), optional_text("authToken"), optional_text("cancelKey")}},

    // Chat history and attachments
    {"clear_all_chat_messages", CommandMode::Async, {}},
    {"clear_chat_messages", CommandMode::Async, {optional_text("documentId"), optional_path("filePath")}},
    {"delete_chat_message", CommandMode::Async, {text("messageId")}},
    {"gc_chat_attachments", CommandMode::Async, {arg<std::vector<std::string>>("ids")}},
    {"get_chat_messages", CommandMode::Async, {optional_text("documentId"), optional_path("filePath"), optional_arg<std::int64_t>("limit")}},
    {"read_chat_attachment", CommandMode::Async, {text("id"), text("mime")}},
    {"rekey_chat_messages", CommandMode::Async, {text("fromId"), text("toId")}},
    {"save_chat_attachment", CommandMode::Sync, {}, Payload::RawBytes},
    {"save_chat_message", CommandMode::Async, {arg<chat_history::ChatMessageRecord>("message")}},
    {"save_chat_messages_batch", CommandMode::Async, {arg<std::vector<chat_history::ChatMessageRecord>>("messages")}},
    {"search_chat_messages", CommandMode::Async, {text("query"), optional_text("documentId"), optional_arg<std::int64_t>("limit")}},

    // Ostrel execution
    {"cancel_ostrel_batch", CommandMode::Sync, {text("executionId")}},
    {"create_ostrel", CommandMode::Sync, {arg<Ostrel>("ost")}},
    {"delete_ostrel_cmd", CommandMode::Sync, {text("id")}},
    {"duplicate_ostrel", CommandMode::Sync, {text("id")}},
    {"estimate_ostrel_execution", CommandMode::Async, {text("ostrelId"), arg<std::uint64_t>("contentBytes"), text("provider"), arg<std::uint64_t>("stepsCount"), optional_text("contentSample"), optional_path("playbookPath")}},
    {"execute_ostrel_batch", CommandMode::Async, {text("executionId"), text("ostrelId"), arg<ExecutionContext>("context"), text("provider"), optional_text("authToken")}},
    {"execute_ostrel_sql", CommandMode::Async, {text("id"), arg<ExecutionContext>("context")}},
    {"generate_ostrel_template", CommandMode::Async, {arg<providers::ProviderType>("provider"), text("description"), text("outputType"), text("outputContract"), arg<std::vector<GenVariableSpec>>("variables"), arg<std::vector<std::string>>("contextTokens"), optional_text("authToken")}},
    {"get_ostrel", CommandMode::Sync, {text("id")}},
    {"get_output_types", CommandMode::Sync, {}},
    {"list_ostrels", CommandMode::Sync, {}},
    {"preview_ostrel", CommandMode::Sync, {text("template"), arg<ExecutionContext>("context")}},
    {"reload_ostrels", CommandMode::Sync, {}},
    {"render_ostrel", CommandMode::Sync, {text("id"), arg<ExecutionContext>("context"), text("provider")}},
    {"resolve_ostrel_chain", CommandMode::Sync, {text("id")}},
    {"retry_ostrel_batch", CommandMode::Async, {text("executionId"), arg<ExecutionContext>("context"), text("provider"), arg<batch::BatchRetryState>("retryState"), optional_text("authToken")}},
    {"update_ostrel", CommandMode::Sync, {text("id"), arg<Ostrel>("ost")}},
    {"validate_ostrel", CommandMode::Sync, {arg<Ostrel>("ost")}},
    {"validate_ostrel_template", CommandMode::Sync, {text("template")}},
    {"validate_ostrel_yaml", CommandMode::Sync, {text("content")}},

    // Playbook check and trust
    {"playbook_approve", CommandMode::Async, {path("path"), text("expectedHash")}},
    {"playbook_exception_add", CommandMode::Async, {path("path"), arg<playbook::NewException>("exception")}},
    {"playbook_exception_remove", CommandMode::Async, {path("path"), arg<playbook::ExceptionKey>("exception")}},
    {"playbook_exceptions_clear", CommandMode::Async, {path("path")}},
    {"playbook_exceptions_confirm", CommandMode::Async, {path("path"), text("expectedHash")}},
    {"playbook_exceptions_read", CommandMode::Async, {path("path")}},
    {"playbook_inspect", CommandMode::Async, {path("path")}},
    {"playbook_position", CommandMode::Async, {path("path"), text("positionId"), text("expectedHash")}},
    {"remediate_fragment", CommandMode::Async, {arg<providers::ProviderType>("provider"), arg<playbook::RemediationInput>("input"), optional_text("authToken"), optional_text("cancelKey")}},

    // Indexing and search
    {"chunk_document", CommandMode::Async, {text("documentId")}},
    {"clear_all_embeddings", CommandMode::Async, {}},
    {"clear_document_index", CommandMode::Sync, {text("documentId")}},
    {"embed_document_chunks", CommandMode::Async, {text("documentId"), optional_text("modelName")}},
    {"find_similar_chunks", CommandMode::Async, {arg<std::int64_t>("chunkId"), optional_arg<std::uint64_t>("limit")}},
    {"get_default_embedding_model", CommandMode::Sync, {}},
    {"get_document_chunks", CommandMode::Sync, {text("documentId")}},
    {"get_document_embedding_stats", CommandMode::Sync, {text("documentId")}},
    {"get_embedding_models", CommandMode::Sync, {}},
    {"get_indexing_stats", CommandMode::Sync, {}},
    {"get_queue_stats", CommandMode::Sync, {}},
    {"get_worker_status", CommandMode::Sync, {}},
    {"index_document", CommandMode::Async, {text("documentId"), optional_text("modelName")}},
    {"is_document_chunked", CommandMode::Sync, {text("documentId")}},
    {"is_document_embedded", CommandMode::Sync, {text("documentId")}},
    {"is_embedding_model_ready", CommandMode::Async, {text("modelName")}},
    {"notify_document_saved", CommandMode::Async, {path("filePath")}},
    {"pause_indexing_worker", CommandMode::Sync, {}},
    {"reindex_document", CommandMode::Async, {text("documentId"), optional_text("modelName")}},
    {"resume_indexing_worker", CommandMode::Sync, {}},
    {"schedule_document_indexing", CommandMode::Sync, {text("documentId"), optional_arg<std::int32_t>("priority")}},
    {"search_chunks", CommandMode::Async, {text("query"), optional_arg<std::uint64_t>("limit")}},
    {"search_workspace_files", CommandMode::Async, {text("query"), optional_arg<std::uint64_t>("limit")}},
    {"set_default_embedding_model", CommandMode::Sync, {text("modelName")}},
    {"start_indexing_worker", CommandMode::Async, {}},
    {"stop_indexing_worker", CommandMode::Sync, {}},
    {"switch_embedding_model", CommandMode::Async, {text("modelName")}},

    // Import and conversion
    {"classify_imported_document", CommandMode::Async, {path("path"), optional_text("authToken")}},
    {"commit_import_assets", CommandMode::Async, {text("importId"), path("mdPath")}},
    {"confirm_deeplink_import", CommandMode::Async, {text("requestId"), arg<bool>("approved")}},
    {"convert_for_import", CommandMode::Async, {path("path"), optional_text("cancelKey")}},
    {"convert_to_html_preview", CommandMode::Async, {path("path"), optional_text("cancelKey")}},
    {"drain_pending_deeplink_imports", CommandMode::Sync, {}},
    {"find_converted_markdown", CommandMode::Async, {path("sourcePath")}},
    {"get_supported_extensions", CommandMode::Sync, {}},
    {"list_source_pairs", CommandMode::Async, {path("folder")}},

    // Export
    {"export_to_html", CommandMode::Async, {text("content"), text("title"), arg<bool>("includeMetadata"), optional_text("fontFamily")}},
    {"export_to_pdf", CommandMode::Async, {text("content"), text("title"), arg<bool>("includeMetadata"), optional_text("fontFamily"), optional_arg<std::vector<exporting::ExportImage>>("images")}},

    // Placeholders and document templates
    {"apply_placeholders", CommandMode::Async, {text("text"), arg<placeholders::PlaceholderValues>("values")}},
    {"doc_templates_blank_playbook", CommandMode::Sync, {}},
    {"doc_templates_create", CommandMode::Async, {arg<doc_templates::TemplateKind>("kind"), text("name"), optional_text("body")}},
    {"doc_templates_delete", CommandMode::Async, {text("id")}},
    {"doc_templates_duplicate", CommandMode::Async, {text("id")}},
    {"doc_templates_get", CommandMode::Async, {text("id")}},
    {"doc_templates_instantiate", CommandMode::Async, {text("id")}},
    {"doc_templates_list", CommandMode::Async, {}},
    {"doc_templates_save", CommandMode::Async, {text("id"), arg<doc_templates::TemplateUpdate>("update"), optional_arg<std::uint64_t>("expectedModifiedMs")}},
    {"extract_placeholders", CommandMode::Async, {text("text")}},
    {"generate_filled_document", CommandMode::Async, {text("sourceText"), arg<placeholders::PlaceholderValues>("values"), path("directory"), text("filename")}},
    {"generate_filled_documents", CommandMode::Async, {text("sourceText"), arg<std::vector<placeholders::PlaceholderValues>>("rows"), path("directory"), arg<std::vector<std::string>>("filenames")}},
    {"has_placeholders", CommandMode::Async, {text("text")}},
    {"placeholder_suggest_unique_filename", CommandMode::Async, {path("directory"), text("filename")}},
    {"placeholder_target_exists", CommandMode::Async, {path("directory"), text("filename")}},
    {"plan_filled_documents", CommandMode::Async, {path("directory"), text("filename"), arg<std::vector<placeholders::PlaceholderValues>>("rows")}},
    {"write_filled_output", CommandMode::Async, {path("directory"), text("filename"), bytes("contents")}},

    // Model downloads and engine control
    {"apply_local_context_window", CommandMode::Async, {}},
    {"apply_local_idle_unload", CommandMode::Async, {}},
    {"apply_local_runtime_device", CommandMode::Async, {}},
    {"cancel_model_download", CommandMode::Async, {text("modelId"), text("quant")}},
    {"delete_model", CommandMode::Async, {text("modelId"), text("quant")}},
    {"download_hf_model", CommandMode::Async, {text("repo"), optional_text("revision"), text("file"), optional_text("license")}},
    {"download_model", CommandMode::Async, {text("modelId"), text("quant")}},
    {"hf_preview_file", CommandMode::Async, {text("repo"), optional_text("revision"), text("file"), optional_arg<std::uint64_t>("sizeBytes")}},
    {"hf_repo_files", CommandMode::Async, {text("repo"), optional_text("revision")}},
    {"hf_search_models", CommandMode::Async, {text("query"), optional_text("sort"), optional_text("cursor")}},
    {"list_curated_models", CommandMode::Async, {}},
    {"load_local_model", CommandMode::Async, {text("modelId")}},
    {"local_engine_status", CommandMode::Async, {}},
    {"model_storage", CommandMode::Async, {}},
    {"set_local_chat_model", CommandMode::Async, {optional_text("modelId")}},
    {"unload_local_model", CommandMode::Async, {}},
    {"warm_local_engine", CommandMode::Async, {}},
    };
    // Every call returns the same object, built on the first call (C++ makes that safe when
    // threads race for it) and kept until the program ends. CommandCall stores a reference to its
    // row, which stays good because the table is const and its rows never move; a row taken from a
    // temporary copy of the table would not last.
    return table;
}

} // namespace ostrel

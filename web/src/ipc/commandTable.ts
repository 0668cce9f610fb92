// Generated from the back end's command table (src/app/command_table.cpp)
// by `cmake --build build --target page-declarations`; a back-end test fails while this file
// differs from what the declaration gives. Do not edit it by hand.

import type { EditorSettingsRecord } from './editorSettingsRecord';

/** Every command: its mode and the keys of its arguments in the handler's order. */
export const COMMAND_TABLE = [
  { name: 'add_workspace_root', mode: 'async', args: ['path'] },
  { name: 'apply_local_context_window', mode: 'async', args: [] },
  { name: 'apply_local_idle_unload', mode: 'async', args: [] },
  { name: 'apply_local_runtime_device', mode: 'async', args: [] },
  { name: 'apply_placeholders', mode: 'async', args: ['text', 'values'] },
  { name: 'bootstrap_document_memory', mode: 'async', args: ['path', 'provider', 'authToken'] },
  { name: 'cancel_chat', mode: 'sync', args: ['documentId'] },
  { name: 'cancel_model_download', mode: 'async', args: ['modelId', 'quant'] },
  { name: 'cancel_ostrel_batch', mode: 'sync', args: ['executionId'] },
  { name: 'chat', mode: 'async', args: ['provider', 'request', 'outputType', 'wholeDocumentOstrelId', 'authToken', 'cancelKey'] },
  { name: 'chat_document_with_tools', mode: 'async', args: ['provider', 'documentId', 'message', 'documentContent', 'documentTitle', 'model', 'userContext', 'authToken', 'filePath', 'attachments'] },
  { name: 'check_database_integrity', mode: 'async', args: [] },
  { name: 'check_paths_are_directories', mode: 'async', args: ['paths'] },
  { name: 'chunk_document', mode: 'async', args: ['documentId'] },
  { name: 'classify_imported_document', mode: 'async', args: ['path', 'authToken'] },
  { name: 'clear_all_chat_messages', mode: 'async', args: [] },
  { name: 'clear_all_embeddings', mode: 'async', args: [] },
  { name: 'clear_chat_messages', mode: 'async', args: ['documentId', 'filePath'] },
  { name: 'clear_document_index', mode: 'sync', args: ['documentId'] },
  { name: 'clipboard_has_text', mode: 'sync', args: [] },
  { name: 'commit_document_id', mode: 'async', args: ['filePath', 'candidateId'] },
  { name: 'commit_import_assets', mode: 'async', args: ['importId', 'mdPath'] },
  { name: 'confirm_deeplink_import', mode: 'async', args: ['requestId', 'approved'] },
  { name: 'convert_for_import', mode: 'async', args: ['path', 'cancelKey'] },
  { name: 'convert_to_html_preview', mode: 'async', args: ['path', 'cancelKey'] },
  { name: 'copy_external_file', mode: 'async', args: ['sourcePath', 'targetRoot', 'targetFolder'] },
  { name: 'create_config_file', mode: 'async', args: ['folderName', 'name'] },
  { name: 'create_document', mode: 'async', args: ['input'] },
  { name: 'create_folder', mode: 'async', args: ['rootPath', 'relativePath'] },
  { name: 'create_ostrel', mode: 'sync', args: ['ost'] },
  { name: 'delete_chat_message', mode: 'async', args: ['messageId'] },
  { name: 'delete_config_file', mode: 'async', args: ['path'] },
  { name: 'delete_document', mode: 'async', args: ['id'] },
  { name: 'delete_model', mode: 'async', args: ['modelId', 'quant'] },
  { name: 'delete_ostrel_cmd', mode: 'sync', args: ['id'] },
  { name: 'delete_secret', mode: 'sync', args: ['key'] },
  { name: 'disable_semantic_search', mode: 'async', args: [] },
  { name: 'discard_ephemeral_document', mode: 'async', args: ['documentId'] },
  { name: 'dismiss_config_recovery', mode: 'async', args: [] },
  { name: 'doc_templates_blank_playbook', mode: 'sync', args: [] },
  { name: 'doc_templates_create', mode: 'async', args: ['kind', 'name', 'body'] },
  { name: 'doc_templates_delete', mode: 'async', args: ['id'] },
  { name: 'doc_templates_duplicate', mode: 'async', args: ['id'] },
  { name: 'doc_templates_get', mode: 'async', args: ['id'] },
  { name: 'doc_templates_instantiate', mode: 'async', args: ['id'] },
  { name: 'doc_templates_list', mode: 'async', args: [] },
  { name: 'doc_templates_save', mode: 'async', args: ['id', 'update', 'expectedModifiedMs'] },
  { name: 'download_hf_model', mode: 'async', args: ['repo', 'revision', 'file', 'license'] },
  { name: 'download_model', mode: 'async', args: ['modelId', 'quant'] },
  { name: 'draft_snapshot_delete', mode: 'async', args: ['virtualPath'] },
  { name: 'draft_snapshot_list', mode: 'async', args: [] },
  { name: 'draft_snapshot_mark_closed', mode: 'async', args: ['virtualPath'] },
  { name: 'draft_snapshot_upsert', mode: 'async', args: ['input'] },
  { name: 'drain_pending_deeplink_imports', mode: 'sync', args: [] },
  { name: 'drain_pending_open_files', mode: 'sync', args: [] },
  { name: 'duplicate_ostrel', mode: 'sync', args: ['id'] },
  { name: 'embed', mode: 'async', args: ['provider', 'request'] },
  { name: 'embed_document_chunks', mode: 'async', args: ['documentId', 'modelName'] },
  { name: 'enable_semantic_search', mode: 'async', args: [] },
  { name: 'estimate_ostrel_execution', mode: 'async', args: ['ostrelId', 'contentBytes', 'provider', 'stepsCount', 'contentSample', 'playbookPath'] },
  { name: 'execute_ostrel_batch', mode: 'async', args: ['executionId', 'ostrelId', 'context', 'provider', 'authToken'] },
  { name: 'execute_ostrel_sql', mode: 'async', args: ['id', 'context'] },
  { name: 'export_to_html', mode: 'async', args: ['content', 'title', 'includeMetadata', 'fontFamily'] },
  { name: 'export_to_pdf', mode: 'async', args: ['content', 'title', 'includeMetadata', 'fontFamily', 'images'] },
  { name: 'extract_placeholders', mode: 'async', args: ['text'] },
  { name: 'file_exists', mode: 'async', args: ['filePath'] },
  { name: 'find_converted_markdown', mode: 'async', args: ['sourcePath'] },
  { name: 'find_similar_chunks', mode: 'async', args: ['chunkId', 'limit'] },
  { name: 'gc_chat_attachments', mode: 'async', args: ['ids'] },
  { name: 'generate_filled_document', mode: 'async', args: ['sourceText', 'values', 'directory', 'filename'] },
  { name: 'generate_filled_documents', mode: 'async', args: ['sourceText', 'rows', 'directory', 'filenames'] },
  { name: 'generate_inline_insert', mode: 'async', args: ['provider', 'input', 'authToken', 'cancelKey'] },
  { name: 'generate_ostrel_template', mode: 'async', args: ['provider', 'description', 'outputType', 'outputContract', 'variables', 'contextTokens', 'authToken'] },
  { name: 'get_app_data_path', mode: 'async', args: [] },
  { name: 'get_auth_session', mode: 'sync', args: [] },
  { name: 'get_available_fonts', mode: 'async', args: [] },
  { name: 'get_chat_messages', mode: 'async', args: ['documentId', 'filePath', 'limit'] },
  { name: 'get_config_recovery_state', mode: 'async', args: [] },
  { name: 'get_cost_summary', mode: 'sync', args: ['days'] },
  { name: 'get_current_changelog', mode: 'sync', args: [] },
  { name: 'get_database_stats', mode: 'async', args: [] },
  { name: 'get_default_embedding_model', mode: 'sync', args: [] },
  { name: 'get_distribution_channel', mode: 'sync', args: [] },
  { name: 'get_document', mode: 'async', args: ['id'] },
  { name: 'get_document_by_path', mode: 'async', args: ['filePath'] },
  { name: 'get_document_chunks', mode: 'sync', args: ['documentId'] },
  { name: 'get_document_cost', mode: 'sync', args: ['documentId'] },
  { name: 'get_document_details', mode: 'sync', args: ['path'] },
  { name: 'get_document_embedding_stats', mode: 'sync', args: ['documentId'] },
  { name: 'get_document_id', mode: 'async', args: ['filePath'] },
  { name: 'get_document_outline', mode: 'async', args: ['path'] },
  { name: 'get_document_path', mode: 'async', args: ['documentId'] },
  { name: 'get_document_section', mode: 'async', args: ['path', 'section'] },
  { name: 'get_editor_settings', mode: 'async', args: [] },
  { name: 'get_embedding_models', mode: 'sync', args: [] },
  { name: 'get_file_info', mode: 'async', args: ['path'] },
  { name: 'get_indexing_enabled', mode: 'async', args: [] },
  { name: 'get_indexing_stats', mode: 'sync', args: [] },
  { name: 'get_install_location_issue', mode: 'async', args: [] },
  { name: 'get_ostrel', mode: 'sync', args: ['id'] },
  { name: 'get_ostrels_ui_settings', mode: 'async', args: [] },
  { name: 'get_output_types', mode: 'sync', args: [] },
  { name: 'get_prompt', mode: 'sync', args: ['id'] },
  { name: 'get_prompt_details', mode: 'sync', args: ['id'] },
  { name: 'get_prompts_config_path', mode: 'sync', args: [] },
  { name: 'get_prompts_overlay_state', mode: 'sync', args: [] },
  { name: 'get_queue_stats', mode: 'sync', args: [] },
  { name: 'get_secret_masked', mode: 'sync', args: ['key'] },
  { name: 'get_setting', mode: 'async', args: ['key'] },
  { name: 'get_supported_extensions', mode: 'sync', args: [] },
  { name: 'get_worker_status', mode: 'sync', args: [] },
  { name: 'has_placeholders', mode: 'async', args: ['text'] },
  { name: 'has_secret', mode: 'sync', args: ['key'] },
  { name: 'hf_preview_file', mode: 'async', args: ['repo', 'revision', 'file', 'sizeBytes'] },
  { name: 'hf_repo_files', mode: 'async', args: ['repo', 'revision'] },
  { name: 'hf_search_models', mode: 'async', args: ['query', 'sort', 'cursor'] },
  { name: 'index_document', mode: 'async', args: ['documentId', 'modelName'] },
  { name: 'index_file', mode: 'async', args: ['filePath', 'mintIfMissing'] },
  { name: 'is_document_chunked', mode: 'sync', args: ['documentId'] },
  { name: 'is_document_embedded', mode: 'sync', args: ['documentId'] },
  { name: 'is_embedding_model_ready', mode: 'async', args: ['modelName'] },
  { name: 'is_system_font_available', mode: 'sync', args: ['family'] },
  { name: 'legal_get_document_content', mode: 'async', args: ['id'] },
  { name: 'legal_get_required_acceptances', mode: 'async', args: [] },
  { name: 'legal_record_acceptances', mode: 'async', args: ['documents'] },
  { name: 'list_app_data_config_files', mode: 'async', args: [] },
  { name: 'list_curated_models', mode: 'async', args: [] },
  { name: 'list_documents', mode: 'async', args: [] },
  { name: 'list_indexed_documents', mode: 'async', args: [] },
  { name: 'list_ostrels', mode: 'sync', args: [] },
  { name: 'list_prompts', mode: 'sync', args: [] },
  { name: 'list_secrets', mode: 'sync', args: [] },
  { name: 'list_source_pairs', mode: 'async', args: ['folder'] },
  { name: 'list_system_fonts', mode: 'async', args: [] },
  { name: 'list_workspace_roots', mode: 'async', args: [] },
  { name: 'load_local_model', mode: 'async', args: ['modelId'] },
  { name: 'local_engine_status', mode: 'async', args: [] },
  { name: 'menu_set_accelerators', mode: 'async', args: ['accelerators'] },
  { name: 'menu_set_ostrels', mode: 'async', args: ['items'] },
  { name: 'migrate_secrets_to_keychain', mode: 'sync', args: [] },
  { name: 'model_storage', mode: 'async', args: [] },
  { name: 'move_external_file', mode: 'async', args: ['sourcePath', 'targetRoot', 'targetFolder'] },
  { name: 'move_file', mode: 'async', args: ['from', 'to'] },
  { name: 'move_folder', mode: 'async', args: ['from', 'to'] },
  { name: 'move_to_trash', mode: 'async', args: ['path'] },
  { name: 'notify_document_saved', mode: 'async', args: ['filePath'] },
  { name: 'parse_document_content', mode: 'async', args: ['content'] },
  { name: 'parse_document_file', mode: 'async', args: ['filePath'] },
  { name: 'pause_indexing_worker', mode: 'sync', args: [] },
  { name: 'peek_or_generate_document_id', mode: 'async', args: ['filePath'] },
  { name: 'pick_open_path', mode: 'async', args: ['kind', 'defaultDir', 'filters'] },
  { name: 'pick_output_folder', mode: 'async', args: ['defaultDir'] },
  { name: 'pick_save_path', mode: 'async', args: ['kind', 'defaultName', 'defaultDir', 'filters'] },
  { name: 'pick_workspace_root', mode: 'async', args: [] },
  { name: 'placeholder_suggest_unique_filename', mode: 'async', args: ['directory', 'filename'] },
  { name: 'placeholder_target_exists', mode: 'async', args: ['directory', 'filename'] },
  { name: 'plan_filled_documents', mode: 'async', args: ['directory', 'filename', 'rows'] },
  { name: 'playbook_approve', mode: 'async', args: ['path', 'expectedHash'] },
  { name: 'playbook_exception_add', mode: 'async', args: ['path', 'exception'] },
  { name: 'playbook_exception_remove', mode: 'async', args: ['path', 'exception'] },
  { name: 'playbook_exceptions_clear', mode: 'async', args: ['path'] },
  { name: 'playbook_exceptions_confirm', mode: 'async', args: ['path', 'expectedHash'] },
  { name: 'playbook_exceptions_read', mode: 'async', args: ['path'] },
  { name: 'playbook_inspect', mode: 'async', args: ['path'] },
  { name: 'playbook_position', mode: 'async', args: ['path', 'positionId', 'expectedHash'] },
  { name: 'preview_ostrel', mode: 'sync', args: ['template', 'context'] },
  { name: 'read_binary_file', mode: 'async', args: ['filePath'] },
  { name: 'read_chat_attachment', mode: 'async', args: ['id', 'mime'] },
  { name: 'read_document_file', mode: 'async', args: ['filePath'] },
  { name: 'reindex_document', mode: 'async', args: ['documentId', 'modelName'] },
  { name: 'rekey_chat_messages', mode: 'async', args: ['fromId', 'toId'] },
  { name: 'reload_ostrels', mode: 'sync', args: [] },
  { name: 'reload_prompts', mode: 'sync', args: [] },
  { name: 'remediate_fragment', mode: 'async', args: ['provider', 'input', 'authToken', 'cancelKey'] },
  { name: 'remove_from_index', mode: 'async', args: ['filePath'] },
  { name: 'remove_workspace_root', mode: 'async', args: ['path'] },
  { name: 'rename_file', mode: 'async', args: ['from', 'to'] },
  { name: 'render_ostrel', mode: 'sync', args: ['id', 'context', 'provider'] },
  { name: 'reorder_workspace_roots', mode: 'async', args: ['paths'] },
  { name: 'reset_prompt_override', mode: 'sync', args: ['id'] },
  { name: 'resolve_ostrel_chain', mode: 'sync', args: ['id'] },
  { name: 'restore_config_backup', mode: 'async', args: [] },
  { name: 'restore_default_prompts', mode: 'sync', args: [] },
  { name: 'resume_indexing_worker', mode: 'sync', args: [] },
  { name: 'retry_ostrel_batch', mode: 'async', args: ['executionId', 'context', 'provider', 'retryState', 'authToken'] },
  { name: 'reveal_in_finder', mode: 'async', args: ['path'] },
  { name: 'run_garbage_collection', mode: 'async', args: ['checkFiles'] },
  { name: 'save_binary_file', mode: 'async', args: ['filePath', 'contents'], bytes: 'contents' },
  { name: 'save_chat_attachment', mode: 'sync', args: [], rawBody: true },
  { name: 'save_chat_message', mode: 'async', args: ['message'] },
  { name: 'save_chat_messages_batch', mode: 'async', args: ['messages'] },
  { name: 'save_document_file', mode: 'async', args: ['filePath', 'content'] },
  { name: 'scan_config_folder', mode: 'async', args: ['folderName'] },
  { name: 'scan_directories_for_root', mode: 'async', args: ['rootPath'] },
  { name: 'scan_files_for_root', mode: 'async', args: ['rootPath'] },
  { name: 'schedule_document_indexing', mode: 'sync', args: ['documentId', 'priority'] },
  { name: 'search_chat_messages', mode: 'async', args: ['query', 'documentId', 'limit'] },
  { name: 'search_chunks', mode: 'async', args: ['query', 'limit'] },
  { name: 'search_workspace_files', mode: 'async', args: ['query', 'limit'] },
  { name: 'session_restore_begin', mode: 'sync', args: [] },
  { name: 'session_restore_end', mode: 'sync', args: [] },
  { name: 'session_restore_was_interrupted', mode: 'sync', args: [] },
  { name: 'set_default_embedding_model', mode: 'sync', args: ['modelName'] },
  { name: 'set_indexing_enabled', mode: 'async', args: ['enabled'] },
  { name: 'set_local_chat_model', mode: 'async', args: ['modelId'] },
  { name: 'set_prompt_override', mode: 'sync', args: ['id', 'system', 'user'] },
  { name: 'set_secret', mode: 'sync', args: ['key', 'value'] },
  { name: 'set_setting', mode: 'async', args: ['key', 'value'] },
  { name: 'start_indexing_worker', mode: 'async', args: [] },
  { name: 'stop_indexing_worker', mode: 'sync', args: [] },
  { name: 'support_diagnostics', mode: 'async', args: [] },
  { name: 'switch_embedding_model', mode: 'async', args: ['modelName'] },
  { name: 'sync_document_index', mode: 'async', args: [] },
  { name: 'toggle_root_indexing', mode: 'async', args: ['path'] },
  { name: 'unload_local_model', mode: 'async', args: [] },
  { name: 'update_document', mode: 'async', args: ['id', 'input'] },
  { name: 'update_document_details', mode: 'sync', args: ['path', 'updates'] },
  { name: 'update_editor_settings', mode: 'async', args: ['settings'] },
  { name: 'update_ostrel', mode: 'sync', args: ['id', 'ost'] },
  { name: 'update_ostrels_ui_placement', mode: 'async', args: ['placement', 'settings'] },
  { name: 'update_ostrels_ui_shortcuts', mode: 'async', args: ['shortcuts'] },
  { name: 'validate_ostrel', mode: 'sync', args: ['ost'] },
  { name: 'validate_ostrel_template', mode: 'sync', args: ['template'] },
  { name: 'validate_ostrel_yaml', mode: 'sync', args: ['content'] },
  { name: 'warm_local_engine', mode: 'async', args: [] },
  { name: 'write_filled_output', mode: 'async', args: ['directory', 'filename', 'contents'], bytes: 'contents' },
] as const;

/** Each command's JSON arguments as its handler reads them; bytes go beside them. */
export interface CommandArgs {
  add_workspace_root: { readonly path: string };
  apply_local_context_window: Record<string, never>;
  apply_local_idle_unload: Record<string, never>;
  apply_local_runtime_device: Record<string, never>;
  apply_placeholders: { readonly text: string; readonly values: Readonly<Record<string, string>> };
  bootstrap_document_memory: { readonly path: string; readonly provider: 'Local' | 'Cloud'; readonly authToken?: string | null };
  cancel_chat: { readonly documentId: string };
  cancel_model_download: { readonly modelId: string; readonly quant: string };
  cancel_ostrel_batch: { readonly executionId: string };
  chat: { readonly provider: 'Local' | 'Cloud'; readonly request: unknown; readonly outputType?: 'text' | 'traffic_light' | 'annotations' | 'json' | 'list' | 'playbook_verdicts' | null; readonly wholeDocumentOstrelId?: string | null; readonly authToken?: string | null; readonly cancelKey?: string | null };
  chat_document_with_tools: { readonly provider: 'Local' | 'Cloud'; readonly documentId: string; readonly message: string; readonly documentContent?: string | null; readonly documentTitle?: string | null; readonly model?: string | null; readonly userContext?: unknown; readonly authToken?: string | null; readonly filePath?: string | null; readonly attachments?: readonly unknown[] | null };
  check_database_integrity: Record<string, never>;
  check_paths_are_directories: { readonly paths: readonly string[] };
  chunk_document: { readonly documentId: string };
  classify_imported_document: { readonly path: string; readonly authToken?: string | null };
  clear_all_chat_messages: Record<string, never>;
  clear_all_embeddings: Record<string, never>;
  clear_chat_messages: { readonly documentId?: string | null; readonly filePath?: string | null };
  clear_document_index: { readonly documentId: string };
  clipboard_has_text: Record<string, never>;
  commit_document_id: { readonly filePath: string; readonly candidateId: string };
  commit_import_assets: { readonly importId: string; readonly mdPath: string };
  confirm_deeplink_import: { readonly requestId: string; readonly approved: boolean };
  convert_for_import: { readonly path: string; readonly cancelKey?: string | null };
  convert_to_html_preview: { readonly path: string; readonly cancelKey?: string | null };
  copy_external_file: { readonly sourcePath: string; readonly targetRoot: string; readonly targetFolder: string };
  create_config_file: { readonly folderName: string; readonly name: string };
  create_document: { readonly input: unknown };
  create_folder: { readonly rootPath: string; readonly relativePath: string };
  create_ostrel: { readonly ost: unknown };
  delete_chat_message: { readonly messageId: string };
  delete_config_file: { readonly path: string };
  delete_document: { readonly id: string };
  delete_model: { readonly modelId: string; readonly quant: string };
  delete_ostrel_cmd: { readonly id: string };
  delete_secret: { readonly key: string };
  disable_semantic_search: Record<string, never>;
  discard_ephemeral_document: { readonly documentId: string };
  dismiss_config_recovery: Record<string, never>;
  doc_templates_blank_playbook: Record<string, never>;
  doc_templates_create: { readonly kind: 'document' | 'playbook'; readonly name: string; readonly body?: string | null };
  doc_templates_delete: { readonly id: string };
  doc_templates_duplicate: { readonly id: string };
  doc_templates_get: { readonly id: string };
  doc_templates_instantiate: { readonly id: string };
  doc_templates_list: Record<string, never>;
  doc_templates_save: { readonly id: string; readonly update: unknown; readonly expectedModifiedMs?: number | null };
  download_hf_model: { readonly repo: string; readonly revision?: string | null; readonly file: string; readonly license?: string | null };
  download_model: { readonly modelId: string; readonly quant: string };
  draft_snapshot_delete: { readonly virtualPath: string };
  draft_snapshot_list: Record<string, never>;
  draft_snapshot_mark_closed: { readonly virtualPath: string };
  draft_snapshot_upsert: { readonly input: unknown };
  drain_pending_deeplink_imports: Record<string, never>;
  drain_pending_open_files: Record<string, never>;
  duplicate_ostrel: { readonly id: string };
  embed: { readonly provider: 'Local' | 'Cloud'; readonly request: unknown };
  embed_document_chunks: { readonly documentId: string; readonly modelName?: string | null };
  enable_semantic_search: Record<string, never>;
  estimate_ostrel_execution: { readonly ostrelId: string; readonly contentBytes: number; readonly provider: string; readonly stepsCount: number; readonly contentSample?: string | null; readonly playbookPath?: string | null };
  execute_ostrel_batch: { readonly executionId: string; readonly ostrelId: string; readonly context: unknown; readonly provider: string; readonly authToken?: string | null };
  execute_ostrel_sql: { readonly id: string; readonly context: unknown };
  export_to_html: { readonly content: string; readonly title: string; readonly includeMetadata: boolean; readonly fontFamily?: string | null };
  export_to_pdf: { readonly content: string; readonly title: string; readonly includeMetadata: boolean; readonly fontFamily?: string | null; readonly images?: readonly unknown[] | null };
  extract_placeholders: { readonly text: string };
  file_exists: { readonly filePath: string };
  find_converted_markdown: { readonly sourcePath: string };
  find_similar_chunks: { readonly chunkId: number; readonly limit?: number | null };
  gc_chat_attachments: { readonly ids: readonly string[] };
  generate_filled_document: { readonly sourceText: string; readonly values: Readonly<Record<string, string>>; readonly directory: string; readonly filename: string };
  generate_filled_documents: { readonly sourceText: string; readonly rows: readonly (Readonly<Record<string, string>>)[]; readonly directory: string; readonly filenames: readonly string[] };
  generate_inline_insert: { readonly provider: 'Local' | 'Cloud'; readonly input: unknown; readonly authToken?: string | null; readonly cancelKey?: string | null };
  generate_ostrel_template: { readonly provider: 'Local' | 'Cloud'; readonly description: string; readonly outputType: string; readonly outputContract: string; readonly variables: readonly unknown[]; readonly contextTokens: readonly string[]; readonly authToken?: string | null };
  get_app_data_path: Record<string, never>;
  get_auth_session: Record<string, never>;
  get_available_fonts: Record<string, never>;
  get_chat_messages: { readonly documentId?: string | null; readonly filePath?: string | null; readonly limit?: number | null };
  get_config_recovery_state: Record<string, never>;
  get_cost_summary: { readonly days?: number | null };
  get_current_changelog: Record<string, never>;
  get_database_stats: Record<string, never>;
  get_default_embedding_model: Record<string, never>;
  get_distribution_channel: Record<string, never>;
  get_document: { readonly id: string };
  get_document_by_path: { readonly filePath: string };
  get_document_chunks: { readonly documentId: string };
  get_document_cost: { readonly documentId: string };
  get_document_details: { readonly path: string };
  get_document_embedding_stats: { readonly documentId: string };
  get_document_id: { readonly filePath: string };
  get_document_outline: { readonly path: string };
  get_document_path: { readonly documentId: string };
  get_document_section: { readonly path: string; readonly section: string };
  get_editor_settings: Record<string, never>;
  get_embedding_models: Record<string, never>;
  get_file_info: { readonly path: string };
  get_indexing_enabled: Record<string, never>;
  get_indexing_stats: Record<string, never>;
  get_install_location_issue: Record<string, never>;
  get_ostrel: { readonly id: string };
  get_ostrels_ui_settings: Record<string, never>;
  get_output_types: Record<string, never>;
  get_prompt: { readonly id: string };
  get_prompt_details: { readonly id: string };
  get_prompts_config_path: Record<string, never>;
  get_prompts_overlay_state: Record<string, never>;
  get_queue_stats: Record<string, never>;
  get_secret_masked: { readonly key: string };
  get_setting: { readonly key: string };
  get_supported_extensions: Record<string, never>;
  get_worker_status: Record<string, never>;
  has_placeholders: { readonly text: string };
  has_secret: { readonly key: string };
  hf_preview_file: { readonly repo: string; readonly revision?: string | null; readonly file: string; readonly sizeBytes?: number | null };
  hf_repo_files: { readonly repo: string; readonly revision?: string | null };
  hf_search_models: { readonly query: string; readonly sort?: string | null; readonly cursor?: string | null };
  index_document: { readonly documentId: string; readonly modelName?: string | null };
  index_file: { readonly filePath: string; readonly mintIfMissing: boolean };
  is_document_chunked: { readonly documentId: string };
  is_document_embedded: { readonly documentId: string };
  is_embedding_model_ready: { readonly modelName: string };
  is_system_font_available: { readonly family: string };
  legal_get_document_content: { readonly id: string };
  legal_get_required_acceptances: Record<string, never>;
  legal_record_acceptances: { readonly documents: readonly unknown[] };
  list_app_data_config_files: Record<string, never>;
  list_curated_models: Record<string, never>;
  list_documents: Record<string, never>;
  list_indexed_documents: Record<string, never>;
  list_ostrels: Record<string, never>;
  list_prompts: Record<string, never>;
  list_secrets: Record<string, never>;
  list_source_pairs: { readonly folder: string };
  list_system_fonts: Record<string, never>;
  list_workspace_roots: Record<string, never>;
  load_local_model: { readonly modelId: string };
  local_engine_status: Record<string, never>;
  menu_set_accelerators: { readonly accelerators: Readonly<Record<string, string | null>> };
  menu_set_ostrels: { readonly items: readonly unknown[] };
  migrate_secrets_to_keychain: Record<string, never>;
  model_storage: Record<string, never>;
  move_external_file: { readonly sourcePath: string; readonly targetRoot: string; readonly targetFolder: string };
  move_file: { readonly from: string; readonly to: string };
  move_folder: { readonly from: string; readonly to: string };
  move_to_trash: { readonly path: string };
  notify_document_saved: { readonly filePath: string };
  parse_document_content: { readonly content: string };
  parse_document_file: { readonly filePath: string };
  pause_indexing_worker: Record<string, never>;
  peek_or_generate_document_id: { readonly filePath: string };
  pick_open_path: { readonly kind: 'document' | 'playbook' | 'table'; readonly defaultDir?: string | null; readonly filters?: readonly unknown[] | null };
  pick_output_folder: { readonly defaultDir?: string | null };
  pick_save_path: { readonly kind: 'document' | 'save_as' | 'export_html' | 'export_pdf'; readonly defaultName?: string | null; readonly defaultDir?: string | null; readonly filters?: readonly unknown[] | null };
  pick_workspace_root: Record<string, never>;
  placeholder_suggest_unique_filename: { readonly directory: string; readonly filename: string };
  placeholder_target_exists: { readonly directory: string; readonly filename: string };
  plan_filled_documents: { readonly directory: string; readonly filename: string; readonly rows: readonly (Readonly<Record<string, string>>)[] };
  playbook_approve: { readonly path: string; readonly expectedHash: string };
  playbook_exception_add: { readonly path: string; readonly exception: unknown };
  playbook_exception_remove: { readonly path: string; readonly exception: unknown };
  playbook_exceptions_clear: { readonly path: string };
  playbook_exceptions_confirm: { readonly path: string; readonly expectedHash: string };
  playbook_exceptions_read: { readonly path: string };
  playbook_inspect: { readonly path: string };
  playbook_position: { readonly path: string; readonly positionId: string; readonly expectedHash: string };
  preview_ostrel: { readonly template: string; readonly context: unknown };
  read_binary_file: { readonly filePath: string };
  read_chat_attachment: { readonly id: string; readonly mime: string };
  read_document_file: { readonly filePath: string };
  reindex_document: { readonly documentId: string; readonly modelName?: string | null };
  rekey_chat_messages: { readonly fromId: string; readonly toId: string };
  reload_ostrels: Record<string, never>;
  reload_prompts: Record<string, never>;
  remediate_fragment: { readonly provider: 'Local' | 'Cloud'; readonly input: unknown; readonly authToken?: string | null; readonly cancelKey?: string | null };
  remove_from_index: { readonly filePath: string };
  remove_workspace_root: { readonly path: string };
  rename_file: { readonly from: string; readonly to: string };
  render_ostrel: { readonly id: string; readonly context: unknown; readonly provider: string };
  reorder_workspace_roots: { readonly paths: readonly string[] };
  reset_prompt_override: { readonly id: string };
  resolve_ostrel_chain: { readonly id: string };
  restore_config_backup: Record<string, never>;
  restore_default_prompts: Record<string, never>;
  resume_indexing_worker: Record<string, never>;
  retry_ostrel_batch: { readonly executionId: string; readonly context: unknown; readonly provider: string; readonly retryState: unknown; readonly authToken?: string | null };
  reveal_in_finder: { readonly path: string };
  run_garbage_collection: { readonly checkFiles: boolean };
  save_binary_file: { readonly filePath: string };
  save_chat_attachment: Record<string, never>;
  save_chat_message: { readonly message: unknown };
  save_chat_messages_batch: { readonly messages: readonly unknown[] };
  save_document_file: { readonly filePath: string; readonly content: string };
  scan_config_folder: { readonly folderName: string };
  scan_directories_for_root: { readonly rootPath: string };
  scan_files_for_root: { readonly rootPath: string };
  schedule_document_indexing: { readonly documentId: string; readonly priority?: number | null };
  search_chat_messages: { readonly query: string; readonly documentId?: string | null; readonly limit?: number | null };
  search_chunks: { readonly query: string; readonly limit?: number | null };
  search_workspace_files: { readonly query: string; readonly limit?: number | null };
  session_restore_begin: Record<string, never>;
  session_restore_end: Record<string, never>;
  session_restore_was_interrupted: Record<string, never>;
  set_default_embedding_model: { readonly modelName: string };
  set_indexing_enabled: { readonly enabled: boolean };
  set_local_chat_model: { readonly modelId?: string | null };
  set_prompt_override: { readonly id: string; readonly system: string; readonly user?: string | null };
  set_secret: { readonly key: string; readonly value: string };
  set_setting: { readonly key: string; readonly value: string };
  start_indexing_worker: Record<string, never>;
  stop_indexing_worker: Record<string, never>;
  support_diagnostics: Record<string, never>;
  switch_embedding_model: { readonly modelName: string };
  sync_document_index: Record<string, never>;
  toggle_root_indexing: { readonly path: string };
  unload_local_model: Record<string, never>;
  update_document: { readonly id: string; readonly input: unknown };
  update_document_details: { readonly path: string; readonly updates: unknown };
  update_editor_settings: { readonly settings: Partial<EditorSettingsRecord> };
  update_ostrel: { readonly id: string; readonly ost: unknown };
  update_ostrels_ui_placement: { readonly placement: string; readonly settings: unknown };
  update_ostrels_ui_shortcuts: { readonly shortcuts: Readonly<Record<string, string>> };
  validate_ostrel: { readonly ost: unknown };
  validate_ostrel_template: { readonly template: string };
  validate_ostrel_yaml: { readonly content: string };
  warm_local_engine: Record<string, never>;
  write_filled_output: { readonly directory: string; readonly filename: string };
}

// The back end's command table as the page sees it: every command with its mode and the keys of the
// arguments the page sends, in the handler's order. Generated once from the back end's table and
// checked against it by a test; edit both together.
//
// `commands` has one function per command. Each sends exactly the keys of its row; the typed
// wrappers of api.ts and files.ts give the arguments and results their types.

import { invoke } from './client';
import type { InvokeOptions, RawBody } from './transport';

export type CommandMode = 'sync' | 'async';

export interface CommandRow {
  readonly name: string;
  readonly mode: CommandMode;
  /** The page argument keys, in the handler's order. */
  readonly args: readonly string[];
  /** True for the one command whose payload is the raw request body. */
  readonly rawBody?: true;
}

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
  { name: 'save_binary_file', mode: 'async', args: ['filePath', 'contents'] },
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
  { name: 'write_filled_output', mode: 'async', args: ['directory', 'filename', 'contents'] },
] as const satisfies readonly CommandRow[];

export type CommandName = (typeof COMMAND_TABLE)[number]['name'];

/** The argument object of each keyed command: its keys, values typed by the wrappers. */
export interface CommandArgs {
  add_workspace_root: { path?: unknown; };
  apply_local_context_window: Record<string, never>;
  apply_local_idle_unload: Record<string, never>;
  apply_local_runtime_device: Record<string, never>;
  apply_placeholders: { text?: unknown; values?: unknown; };
  bootstrap_document_memory: { path?: unknown; provider?: unknown; authToken?: unknown; };
  cancel_chat: { documentId?: unknown; };
  cancel_model_download: { modelId?: unknown; quant?: unknown; };
  cancel_ostrel_batch: { executionId?: unknown; };
  chat: { provider?: unknown; request?: unknown; outputType?: unknown; wholeDocumentOstrelId?: unknown; authToken?: unknown; cancelKey?: unknown; };
  chat_document_with_tools: { provider?: unknown; documentId?: unknown; message?: unknown; documentContent?: unknown; documentTitle?: unknown; model?: unknown; userContext?: unknown; authToken?: unknown; filePath?: unknown; attachments?: unknown; };
  check_database_integrity: Record<string, never>;
  check_paths_are_directories: { paths?: unknown; };
  chunk_document: { documentId?: unknown; };
  classify_imported_document: { path?: unknown; authToken?: unknown; };
  clear_all_chat_messages: Record<string, never>;
  clear_all_embeddings: Record<string, never>;
  clear_chat_messages: { documentId?: unknown; filePath?: unknown; };
  clear_document_index: { documentId?: unknown; };
  clipboard_has_text: Record<string, never>;
  commit_document_id: { filePath?: unknown; candidateId?: unknown; };
  commit_import_assets: { importId?: unknown; mdPath?: unknown; };
  confirm_deeplink_import: { requestId?: unknown; approved?: unknown; };
  convert_for_import: { path?: unknown; cancelKey?: unknown; };
  convert_to_html_preview: { path?: unknown; cancelKey?: unknown; };
  copy_external_file: { sourcePath?: unknown; targetRoot?: unknown; targetFolder?: unknown; };
  create_config_file: { folderName?: unknown; name?: unknown; };
  create_document: { input?: unknown; };
  create_folder: { rootPath?: unknown; relativePath?: unknown; };
  create_ostrel: { ost?: unknown; };
  delete_chat_message: { messageId?: unknown; };
  delete_config_file: { path?: unknown; };
  delete_document: { id?: unknown; };
  delete_model: { modelId?: unknown; quant?: unknown; };
  delete_ostrel_cmd: { id?: unknown; };
  delete_secret: { key?: unknown; };
  disable_semantic_search: Record<string, never>;
  discard_ephemeral_document: { documentId?: unknown; };
  dismiss_config_recovery: Record<string, never>;
  doc_templates_blank_playbook: Record<string, never>;
  doc_templates_create: { kind?: unknown; name?: unknown; body?: unknown; };
  doc_templates_delete: { id?: unknown; };
  doc_templates_duplicate: { id?: unknown; };
  doc_templates_get: { id?: unknown; };
  doc_templates_instantiate: { id?: unknown; };
  doc_templates_list: Record<string, never>;
  doc_templates_save: { id?: unknown; update?: unknown; expectedModifiedMs?: unknown; };
  download_hf_model: { repo?: unknown; revision?: unknown; file?: unknown; license?: unknown; };
  download_model: { modelId?: unknown; quant?: unknown; };
  draft_snapshot_delete: { virtualPath?: unknown; };
  draft_snapshot_list: Record<string, never>;
  draft_snapshot_mark_closed: { virtualPath?: unknown; };
  draft_snapshot_upsert: { input?: unknown; };
  drain_pending_deeplink_imports: Record<string, never>;
  drain_pending_open_files: Record<string, never>;
  duplicate_ostrel: { id?: unknown; };
  embed: { provider?: unknown; request?: unknown; };
  embed_document_chunks: { documentId?: unknown; modelName?: unknown; };
  enable_semantic_search: Record<string, never>;
  estimate_ostrel_execution: { ostrelId?: unknown; contentBytes?: unknown; provider?: unknown; stepsCount?: unknown; contentSample?: unknown; playbookPath?: unknown; };
  execute_ostrel_batch: { executionId?: unknown; ostrelId?: unknown; context?: unknown; provider?: unknown; authToken?: unknown; };
  execute_ostrel_sql: { id?: unknown; context?: unknown; };
  export_to_html: { content?: unknown; title?: unknown; includeMetadata?: unknown; fontFamily?: unknown; };
  export_to_pdf: { content?: unknown; title?: unknown; includeMetadata?: unknown; fontFamily?: unknown; images?: unknown; };
  extract_placeholders: { text?: unknown; };
  file_exists: { filePath?: unknown; };
  find_converted_markdown: { sourcePath?: unknown; };
  find_similar_chunks: { chunkId?: unknown; limit?: unknown; };
  gc_chat_attachments: { ids?: unknown; };
  generate_filled_document: { sourceText?: unknown; values?: unknown; directory?: unknown; filename?: unknown; };
  generate_filled_documents: { sourceText?: unknown; rows?: unknown; directory?: unknown; filenames?: unknown; };
  generate_inline_insert: { provider?: unknown; input?: unknown; authToken?: unknown; cancelKey?: unknown; };
  generate_ostrel_template: { provider?: unknown; description?: unknown; outputType?: unknown; outputContract?: unknown; variables?: unknown; contextTokens?: unknown; authToken?: unknown; };
  get_app_data_path: Record<string, never>;
  get_auth_session: Record<string, never>;
  get_available_fonts: Record<string, never>;
  get_chat_messages: { documentId?: unknown; filePath?: unknown; limit?: unknown; };
  get_config_recovery_state: Record<string, never>;
  get_cost_summary: { days?: unknown; };
  get_current_changelog: Record<string, never>;
  get_database_stats: Record<string, never>;
  get_default_embedding_model: Record<string, never>;
  get_distribution_channel: Record<string, never>;
  get_document: { id?: unknown; };
  get_document_by_path: { filePath?: unknown; };
  get_document_chunks: { documentId?: unknown; };
  get_document_cost: { documentId?: unknown; };
  get_document_details: { path?: unknown; };
  get_document_embedding_stats: { documentId?: unknown; };
  get_document_id: { filePath?: unknown; };
  get_document_outline: { path?: unknown; };
  get_document_path: { documentId?: unknown; };
  get_document_section: { path?: unknown; section?: unknown; };
  get_editor_settings: Record<string, never>;
  get_embedding_models: Record<string, never>;
  get_file_info: { path?: unknown; };
  get_indexing_enabled: Record<string, never>;
  get_indexing_stats: Record<string, never>;
  get_install_location_issue: Record<string, never>;
  get_ostrel: { id?: unknown; };
  get_ostrels_ui_settings: Record<string, never>;
  get_output_types: Record<string, never>;
  get_prompt: { id?: unknown; };
  get_prompt_details: { id?: unknown; };
  get_prompts_config_path: Record<string, never>;
  get_prompts_overlay_state: Record<string, never>;
  get_queue_stats: Record<string, never>;
  get_secret_masked: { key?: unknown; };
  get_setting: { key?: unknown; };
  get_supported_extensions: Record<string, never>;
  get_worker_status: Record<string, never>;
  has_placeholders: { text?: unknown; };
  has_secret: { key?: unknown; };
  hf_preview_file: { repo?: unknown; revision?: unknown; file?: unknown; sizeBytes?: unknown; };
  hf_repo_files: { repo?: unknown; revision?: unknown; };
  hf_search_models: { query?: unknown; sort?: unknown; cursor?: unknown; };
  index_document: { documentId?: unknown; modelName?: unknown; };
  index_file: { filePath?: unknown; mintIfMissing?: unknown; };
  is_document_chunked: { documentId?: unknown; };
  is_document_embedded: { documentId?: unknown; };
  is_embedding_model_ready: { modelName?: unknown; };
  is_system_font_available: { family?: unknown; };
  legal_get_document_content: { id?: unknown; };
  legal_get_required_acceptances: Record<string, never>;
  legal_record_acceptances: { documents?: unknown; };
  list_app_data_config_files: Record<string, never>;
  list_curated_models: Record<string, never>;
  list_documents: Record<string, never>;
  list_indexed_documents: Record<string, never>;
  list_ostrels: Record<string, never>;
  list_prompts: Record<string, never>;
  list_secrets: Record<string, never>;
  list_source_pairs: { folder?: unknown; };
  list_system_fonts: Record<string, never>;
  list_workspace_roots: Record<string, never>;
  load_local_model: { modelId?: unknown; };
  local_engine_status: Record<string, never>;
  menu_set_accelerators: { accelerators?: unknown; };
  menu_set_ostrels: { items?: unknown; };
  migrate_secrets_to_keychain: Record<string, never>;
  model_storage: Record<string, never>;
  move_external_file: { sourcePath?: unknown; targetRoot?: unknown; targetFolder?: unknown; };
  move_file: { from?: unknown; to?: unknown; };
  move_folder: { from?: unknown; to?: unknown; };
  move_to_trash: { path?: unknown; };
  notify_document_saved: { filePath?: unknown; };
  parse_document_content: { content?: unknown; };
  parse_document_file: { filePath?: unknown; };
  pause_indexing_worker: Record<string, never>;
  peek_or_generate_document_id: { filePath?: unknown; };
  pick_open_path: { kind?: unknown; defaultDir?: unknown; filters?: unknown; };
  pick_output_folder: { defaultDir?: unknown; };
  pick_save_path: { kind?: unknown; defaultName?: unknown; defaultDir?: unknown; filters?: unknown; };
  pick_workspace_root: Record<string, never>;
  placeholder_suggest_unique_filename: { directory?: unknown; filename?: unknown; };
  placeholder_target_exists: { directory?: unknown; filename?: unknown; };
  plan_filled_documents: { directory?: unknown; filename?: unknown; rows?: unknown; };
  playbook_approve: { path?: unknown; expectedHash?: unknown; };
  playbook_exception_add: { path?: unknown; exception?: unknown; };
  playbook_exception_remove: { path?: unknown; exception?: unknown; };
  playbook_exceptions_clear: { path?: unknown; };
  playbook_exceptions_confirm: { path?: unknown; expectedHash?: unknown; };
  playbook_exceptions_read: { path?: unknown; };
  playbook_inspect: { path?: unknown; };
  playbook_position: { path?: unknown; positionId?: unknown; expectedHash?: unknown; };
  preview_ostrel: { template?: unknown; context?: unknown; };
  read_binary_file: { filePath?: unknown; };
  read_chat_attachment: { id?: unknown; mime?: unknown; };
  read_document_file: { filePath?: unknown; };
  reindex_document: { documentId?: unknown; modelName?: unknown; };
  rekey_chat_messages: { fromId?: unknown; toId?: unknown; };
  reload_ostrels: Record<string, never>;
  reload_prompts: Record<string, never>;
  remediate_fragment: { provider?: unknown; input?: unknown; authToken?: unknown; cancelKey?: unknown; };
  remove_from_index: { filePath?: unknown; };
  remove_workspace_root: { path?: unknown; };
  rename_file: { from?: unknown; to?: unknown; };
  render_ostrel: { id?: unknown; context?: unknown; provider?: unknown; };
  reorder_workspace_roots: { paths?: unknown; };
  reset_prompt_override: { id?: unknown; };
  resolve_ostrel_chain: { id?: unknown; };
  restore_config_backup: Record<string, never>;
  restore_default_prompts: Record<string, never>;
  resume_indexing_worker: Record<string, never>;
  retry_ostrel_batch: { executionId?: unknown; context?: unknown; provider?: unknown; retryState?: unknown; authToken?: unknown; };
  reveal_in_finder: { path?: unknown; };
  run_garbage_collection: { checkFiles?: unknown; };
  save_binary_file: { filePath?: unknown; contents?: unknown; };
  save_chat_message: { message?: unknown; };
  save_chat_messages_batch: { messages?: unknown; };
  save_document_file: { filePath?: unknown; content?: unknown; };
  scan_config_folder: { folderName?: unknown; };
  scan_directories_for_root: { rootPath?: unknown; };
  scan_files_for_root: { rootPath?: unknown; };
  schedule_document_indexing: { documentId?: unknown; priority?: unknown; };
  search_chat_messages: { query?: unknown; documentId?: unknown; limit?: unknown; };
  search_chunks: { query?: unknown; limit?: unknown; };
  search_workspace_files: { query?: unknown; limit?: unknown; };
  session_restore_begin: Record<string, never>;
  session_restore_end: Record<string, never>;
  session_restore_was_interrupted: Record<string, never>;
  set_default_embedding_model: { modelName?: unknown; };
  set_indexing_enabled: { enabled?: unknown; };
  set_local_chat_model: { modelId?: unknown; };
  set_prompt_override: { id?: unknown; system?: unknown; user?: unknown; };
  set_secret: { key?: unknown; value?: unknown; };
  set_setting: { key?: unknown; value?: unknown; };
  start_indexing_worker: Record<string, never>;
  stop_indexing_worker: Record<string, never>;
  support_diagnostics: Record<string, never>;
  switch_embedding_model: { modelName?: unknown; };
  sync_document_index: Record<string, never>;
  toggle_root_indexing: { path?: unknown; };
  unload_local_model: Record<string, never>;
  update_document: { id?: unknown; input?: unknown; };
  update_document_details: { path?: unknown; updates?: unknown; };
  update_editor_settings: { settings?: unknown; };
  update_ostrel: { id?: unknown; ost?: unknown; };
  update_ostrels_ui_placement: { placement?: unknown; settings?: unknown; };
  update_ostrels_ui_shortcuts: { shortcuts?: unknown; };
  validate_ostrel: { ost?: unknown; };
  validate_ostrel_template: { template?: unknown; };
  validate_ostrel_yaml: { content?: unknown; };
  warm_local_engine: Record<string, never>;
  write_filled_output: { directory?: unknown; filename?: unknown; contents?: unknown; };
}

type Keyed = keyof CommandArgs;

function call<T>(name: Keyed, args: object): Promise<T> {
  return invoke<T>(name, args);
}

/** One function per command; a key left undefined is dropped when the arguments are sent. */
export const commands = {
  add_workspace_root: <T = unknown>(args: CommandArgs['add_workspace_root']): Promise<T> => call<T>('add_workspace_root', args),
  apply_local_context_window: <T = unknown>(): Promise<T> => call<T>('apply_local_context_window', {}),
  apply_local_idle_unload: <T = unknown>(): Promise<T> => call<T>('apply_local_idle_unload', {}),
  apply_local_runtime_device: <T = unknown>(): Promise<T> => call<T>('apply_local_runtime_device', {}),
  apply_placeholders: <T = unknown>(args: CommandArgs['apply_placeholders']): Promise<T> => call<T>('apply_placeholders', args),
  bootstrap_document_memory: <T = unknown>(args: CommandArgs['bootstrap_document_memory']): Promise<T> => call<T>('bootstrap_document_memory', args),
  cancel_chat: <T = unknown>(args: CommandArgs['cancel_chat']): Promise<T> => call<T>('cancel_chat', args),
  cancel_model_download: <T = unknown>(args: CommandArgs['cancel_model_download']): Promise<T> => call<T>('cancel_model_download', args),
  cancel_ostrel_batch: <T = unknown>(args: CommandArgs['cancel_ostrel_batch']): Promise<T> => call<T>('cancel_ostrel_batch', args),
  chat: <T = unknown>(args: CommandArgs['chat']): Promise<T> => call<T>('chat', args),
  chat_document_with_tools: <T = unknown>(args: CommandArgs['chat_document_with_tools']): Promise<T> => call<T>('chat_document_with_tools', args),
  check_database_integrity: <T = unknown>(): Promise<T> => call<T>('check_database_integrity', {}),
  check_paths_are_directories: <T = unknown>(args: CommandArgs['check_paths_are_directories']): Promise<T> => call<T>('check_paths_are_directories', args),
  chunk_document: <T = unknown>(args: CommandArgs['chunk_document']): Promise<T> => call<T>('chunk_document', args),
  classify_imported_document: <T = unknown>(args: CommandArgs['classify_imported_document']): Promise<T> => call<T>('classify_imported_document', args),
  clear_all_chat_messages: <T = unknown>(): Promise<T> => call<T>('clear_all_chat_messages', {}),
  clear_all_embeddings: <T = unknown>(): Promise<T> => call<T>('clear_all_embeddings', {}),
  clear_chat_messages: <T = unknown>(args: CommandArgs['clear_chat_messages']): Promise<T> => call<T>('clear_chat_messages', args),
  clear_document_index: <T = unknown>(args: CommandArgs['clear_document_index']): Promise<T> => call<T>('clear_document_index', args),
  clipboard_has_text: <T = unknown>(): Promise<T> => call<T>('clipboard_has_text', {}),
  commit_document_id: <T = unknown>(args: CommandArgs['commit_document_id']): Promise<T> => call<T>('commit_document_id', args),
  commit_import_assets: <T = unknown>(args: CommandArgs['commit_import_assets']): Promise<T> => call<T>('commit_import_assets', args),
  confirm_deeplink_import: <T = unknown>(args: CommandArgs['confirm_deeplink_import']): Promise<T> => call<T>('confirm_deeplink_import', args),
  convert_for_import: <T = unknown>(args: CommandArgs['convert_for_import']): Promise<T> => call<T>('convert_for_import', args),
  convert_to_html_preview: <T = unknown>(args: CommandArgs['convert_to_html_preview']): Promise<T> => call<T>('convert_to_html_preview', args),
  copy_external_file: <T = unknown>(args: CommandArgs['copy_external_file']): Promise<T> => call<T>('copy_external_file', args),
  create_config_file: <T = unknown>(args: CommandArgs['create_config_file']): Promise<T> => call<T>('create_config_file', args),
  create_document: <T = unknown>(args: CommandArgs['create_document']): Promise<T> => call<T>('create_document', args),
  create_folder: <T = unknown>(args: CommandArgs['create_folder']): Promise<T> => call<T>('create_folder', args),
  create_ostrel: <T = unknown>(args: CommandArgs['create_ostrel']): Promise<T> => call<T>('create_ostrel', args),
  delete_chat_message: <T = unknown>(args: CommandArgs['delete_chat_message']): Promise<T> => call<T>('delete_chat_message', args),
  delete_config_file: <T = unknown>(args: CommandArgs['delete_config_file']): Promise<T> => call<T>('delete_config_file', args),
  delete_document: <T = unknown>(args: CommandArgs['delete_document']): Promise<T> => call<T>('delete_document', args),
  delete_model: <T = unknown>(args: CommandArgs['delete_model']): Promise<T> => call<T>('delete_model', args),
  delete_ostrel_cmd: <T = unknown>(args: CommandArgs['delete_ostrel_cmd']): Promise<T> => call<T>('delete_ostrel_cmd', args),
  delete_secret: <T = unknown>(args: CommandArgs['delete_secret']): Promise<T> => call<T>('delete_secret', args),
  disable_semantic_search: <T = unknown>(): Promise<T> => call<T>('disable_semantic_search', {}),
  discard_ephemeral_document: <T = unknown>(args: CommandArgs['discard_ephemeral_document']): Promise<T> => call<T>('discard_ephemeral_document', args),
  dismiss_config_recovery: <T = unknown>(): Promise<T> => call<T>('dismiss_config_recovery', {}),
  doc_templates_blank_playbook: <T = unknown>(): Promise<T> => call<T>('doc_templates_blank_playbook', {}),
  doc_templates_create: <T = unknown>(args: CommandArgs['doc_templates_create']): Promise<T> => call<T>('doc_templates_create', args),
  doc_templates_delete: <T = unknown>(args: CommandArgs['doc_templates_delete']): Promise<T> => call<T>('doc_templates_delete', args),
  doc_templates_duplicate: <T = unknown>(args: CommandArgs['doc_templates_duplicate']): Promise<T> => call<T>('doc_templates_duplicate', args),
  doc_templates_get: <T = unknown>(args: CommandArgs['doc_templates_get']): Promise<T> => call<T>('doc_templates_get', args),
  doc_templates_instantiate: <T = unknown>(args: CommandArgs['doc_templates_instantiate']): Promise<T> => call<T>('doc_templates_instantiate', args),
  doc_templates_list: <T = unknown>(): Promise<T> => call<T>('doc_templates_list', {}),
  doc_templates_save: <T = unknown>(args: CommandArgs['doc_templates_save']): Promise<T> => call<T>('doc_templates_save', args),
  download_hf_model: <T = unknown>(args: CommandArgs['download_hf_model']): Promise<T> => call<T>('download_hf_model', args),
  download_model: <T = unknown>(args: CommandArgs['download_model']): Promise<T> => call<T>('download_model', args),
  draft_snapshot_delete: <T = unknown>(args: CommandArgs['draft_snapshot_delete']): Promise<T> => call<T>('draft_snapshot_delete', args),
  draft_snapshot_list: <T = unknown>(): Promise<T> => call<T>('draft_snapshot_list', {}),
  draft_snapshot_mark_closed: <T = unknown>(args: CommandArgs['draft_snapshot_mark_closed']): Promise<T> => call<T>('draft_snapshot_mark_closed', args),
  draft_snapshot_upsert: <T = unknown>(args: CommandArgs['draft_snapshot_upsert']): Promise<T> => call<T>('draft_snapshot_upsert', args),
  drain_pending_deeplink_imports: <T = unknown>(): Promise<T> => call<T>('drain_pending_deeplink_imports', {}),
  drain_pending_open_files: <T = unknown>(): Promise<T> => call<T>('drain_pending_open_files', {}),
  duplicate_ostrel: <T = unknown>(args: CommandArgs['duplicate_ostrel']): Promise<T> => call<T>('duplicate_ostrel', args),
  embed: <T = unknown>(args: CommandArgs['embed']): Promise<T> => call<T>('embed', args),
  embed_document_chunks: <T = unknown>(args: CommandArgs['embed_document_chunks']): Promise<T> => call<T>('embed_document_chunks', args),
  enable_semantic_search: <T = unknown>(): Promise<T> => call<T>('enable_semantic_search', {}),
  estimate_ostrel_execution: <T = unknown>(args: CommandArgs['estimate_ostrel_execution']): Promise<T> => call<T>('estimate_ostrel_execution', args),
  execute_ostrel_batch: <T = unknown>(args: CommandArgs['execute_ostrel_batch']): Promise<T> => call<T>('execute_ostrel_batch', args),
  execute_ostrel_sql: <T = unknown>(args: CommandArgs['execute_ostrel_sql']): Promise<T> => call<T>('execute_ostrel_sql', args),
  export_to_html: <T = unknown>(args: CommandArgs['export_to_html']): Promise<T> => call<T>('export_to_html', args),
  export_to_pdf: <T = unknown>(args: CommandArgs['export_to_pdf']): Promise<T> => call<T>('export_to_pdf', args),
  extract_placeholders: <T = unknown>(args: CommandArgs['extract_placeholders']): Promise<T> => call<T>('extract_placeholders', args),
  file_exists: <T = unknown>(args: CommandArgs['file_exists']): Promise<T> => call<T>('file_exists', args),
  find_converted_markdown: <T = unknown>(args: CommandArgs['find_converted_markdown']): Promise<T> => call<T>('find_converted_markdown', args),
  find_similar_chunks: <T = unknown>(args: CommandArgs['find_similar_chunks']): Promise<T> => call<T>('find_similar_chunks', args),
  gc_chat_attachments: <T = unknown>(args: CommandArgs['gc_chat_attachments']): Promise<T> => call<T>('gc_chat_attachments', args),
  generate_filled_document: <T = unknown>(args: CommandArgs['generate_filled_document']): Promise<T> => call<T>('generate_filled_document', args),
  generate_filled_documents: <T = unknown>(args: CommandArgs['generate_filled_documents']): Promise<T> => call<T>('generate_filled_documents', args),
  generate_inline_insert: <T = unknown>(args: CommandArgs['generate_inline_insert']): Promise<T> => call<T>('generate_inline_insert', args),
  generate_ostrel_template: <T = unknown>(args: CommandArgs['generate_ostrel_template']): Promise<T> => call<T>('generate_ostrel_template', args),
  get_app_data_path: <T = unknown>(): Promise<T> => call<T>('get_app_data_path', {}),
  get_auth_session: <T = unknown>(): Promise<T> => call<T>('get_auth_session', {}),
  get_available_fonts: <T = unknown>(): Promise<T> => call<T>('get_available_fonts', {}),
  get_chat_messages: <T = unknown>(args: CommandArgs['get_chat_messages']): Promise<T> => call<T>('get_chat_messages', args),
  get_config_recovery_state: <T = unknown>(): Promise<T> => call<T>('get_config_recovery_state', {}),
  get_cost_summary: <T = unknown>(args: CommandArgs['get_cost_summary']): Promise<T> => call<T>('get_cost_summary', args),
  get_current_changelog: <T = unknown>(): Promise<T> => call<T>('get_current_changelog', {}),
  get_database_stats: <T = unknown>(): Promise<T> => call<T>('get_database_stats', {}),
  get_default_embedding_model: <T = unknown>(): Promise<T> => call<T>('get_default_embedding_model', {}),
  get_distribution_channel: <T = unknown>(): Promise<T> => call<T>('get_distribution_channel', {}),
  get_document: <T = unknown>(args: CommandArgs['get_document']): Promise<T> => call<T>('get_document', args),
  get_document_by_path: <T = unknown>(args: CommandArgs['get_document_by_path']): Promise<T> => call<T>('get_document_by_path', args),
  get_document_chunks: <T = unknown>(args: CommandArgs['get_document_chunks']): Promise<T> => call<T>('get_document_chunks', args),
  get_document_cost: <T = unknown>(args: CommandArgs['get_document_cost']): Promise<T> => call<T>('get_document_cost', args),
  get_document_details: <T = unknown>(args: CommandArgs['get_document_details']): Promise<T> => call<T>('get_document_details', args),
  get_document_embedding_stats: <T = unknown>(args: CommandArgs['get_document_embedding_stats']): Promise<T> => call<T>('get_document_embedding_stats', args),
  get_document_id: <T = unknown>(args: CommandArgs['get_document_id']): Promise<T> => call<T>('get_document_id', args),
  get_document_outline: <T = unknown>(args: CommandArgs['get_document_outline']): Promise<T> => call<T>('get_document_outline', args),
  get_document_path: <T = unknown>(args: CommandArgs['get_document_path']): Promise<T> => call<T>('get_document_path', args),
  get_document_section: <T = unknown>(args: CommandArgs['get_document_section']): Promise<T> => call<T>('get_document_section', args),
  get_editor_settings: <T = unknown>(): Promise<T> => call<T>('get_editor_settings', {}),
  get_embedding_models: <T = unknown>(): Promise<T> => call<T>('get_embedding_models', {}),
  get_file_info: <T = unknown>(args: CommandArgs['get_file_info']): Promise<T> => call<T>('get_file_info', args),
  get_indexing_enabled: <T = unknown>(): Promise<T> => call<T>('get_indexing_enabled', {}),
  get_indexing_stats: <T = unknown>(): Promise<T> => call<T>('get_indexing_stats', {}),
  get_install_location_issue: <T = unknown>(): Promise<T> => call<T>('get_install_location_issue', {}),
  get_ostrel: <T = unknown>(args: CommandArgs['get_ostrel']): Promise<T> => call<T>('get_ostrel', args),
  get_ostrels_ui_settings: <T = unknown>(): Promise<T> => call<T>('get_ostrels_ui_settings', {}),
  get_output_types: <T = unknown>(): Promise<T> => call<T>('get_output_types', {}),
  get_prompt: <T = unknown>(args: CommandArgs['get_prompt']): Promise<T> => call<T>('get_prompt', args),
  get_prompt_details: <T = unknown>(args: CommandArgs['get_prompt_details']): Promise<T> => call<T>('get_prompt_details', args),
  get_prompts_config_path: <T = unknown>(): Promise<T> => call<T>('get_prompts_config_path', {}),
  get_prompts_overlay_state: <T = unknown>(): Promise<T> => call<T>('get_prompts_overlay_state', {}),
  get_queue_stats: <T = unknown>(): Promise<T> => call<T>('get_queue_stats', {}),
  get_secret_masked: <T = unknown>(args: CommandArgs['get_secret_masked']): Promise<T> => call<T>('get_secret_masked', args),
  get_setting: <T = unknown>(args: CommandArgs['get_setting']): Promise<T> => call<T>('get_setting', args),
  get_supported_extensions: <T = unknown>(): Promise<T> => call<T>('get_supported_extensions', {}),
  get_worker_status: <T = unknown>(): Promise<T> => call<T>('get_worker_status', {}),
  has_placeholders: <T = unknown>(args: CommandArgs['has_placeholders']): Promise<T> => call<T>('has_placeholders', args),
  has_secret: <T = unknown>(args: CommandArgs['has_secret']): Promise<T> => call<T>('has_secret', args),
  hf_preview_file: <T = unknown>(args: CommandArgs['hf_preview_file']): Promise<T> => call<T>('hf_preview_file', args),
  hf_repo_files: <T = unknown>(args: CommandArgs['hf_repo_files']): Promise<T> => call<T>('hf_repo_files', args),
  hf_search_models: <T = unknown>(args: CommandArgs['hf_search_models']): Promise<T> => call<T>('hf_search_models', args),
  index_document: <T = unknown>(args: CommandArgs['index_document']): Promise<T> => call<T>('index_document', args),
  index_file: <T = unknown>(args: CommandArgs['index_file']): Promise<T> => call<T>('index_file', args),
  is_document_chunked: <T = unknown>(args: CommandArgs['is_document_chunked']): Promise<T> => call<T>('is_document_chunked', args),
  is_document_embedded: <T = unknown>(args: CommandArgs['is_document_embedded']): Promise<T> => call<T>('is_document_embedded', args),
  is_embedding_model_ready: <T = unknown>(args: CommandArgs['is_embedding_model_ready']): Promise<T> => call<T>('is_embedding_model_ready', args),
  is_system_font_available: <T = unknown>(args: CommandArgs['is_system_font_available']): Promise<T> => call<T>('is_system_font_available', args),
  legal_get_document_content: <T = unknown>(args: CommandArgs['legal_get_document_content']): Promise<T> => call<T>('legal_get_document_content', args),
  legal_get_required_acceptances: <T = unknown>(): Promise<T> => call<T>('legal_get_required_acceptances', {}),
  legal_record_acceptances: <T = unknown>(args: CommandArgs['legal_record_acceptances']): Promise<T> => call<T>('legal_record_acceptances', args),
  list_app_data_config_files: <T = unknown>(): Promise<T> => call<T>('list_app_data_config_files', {}),
  list_curated_models: <T = unknown>(): Promise<T> => call<T>('list_curated_models', {}),
  list_documents: <T = unknown>(): Promise<T> => call<T>('list_documents', {}),
  list_indexed_documents: <T = unknown>(): Promise<T> => call<T>('list_indexed_documents', {}),
  list_ostrels: <T = unknown>(): Promise<T> => call<T>('list_ostrels', {}),
  list_prompts: <T = unknown>(): Promise<T> => call<T>('list_prompts', {}),
  list_secrets: <T = unknown>(): Promise<T> => call<T>('list_secrets', {}),
  list_source_pairs: <T = unknown>(args: CommandArgs['list_source_pairs']): Promise<T> => call<T>('list_source_pairs', args),
  list_system_fonts: <T = unknown>(): Promise<T> => call<T>('list_system_fonts', {}),
  list_workspace_roots: <T = unknown>(): Promise<T> => call<T>('list_workspace_roots', {}),
  load_local_model: <T = unknown>(args: CommandArgs['load_local_model']): Promise<T> => call<T>('load_local_model', args),
  local_engine_status: <T = unknown>(): Promise<T> => call<T>('local_engine_status', {}),
  menu_set_accelerators: <T = unknown>(args: CommandArgs['menu_set_accelerators']): Promise<T> => call<T>('menu_set_accelerators', args),
  menu_set_ostrels: <T = unknown>(args: CommandArgs['menu_set_ostrels']): Promise<T> => call<T>('menu_set_ostrels', args),
  migrate_secrets_to_keychain: <T = unknown>(): Promise<T> => call<T>('migrate_secrets_to_keychain', {}),
  model_storage: <T = unknown>(): Promise<T> => call<T>('model_storage', {}),
  move_external_file: <T = unknown>(args: CommandArgs['move_external_file']): Promise<T> => call<T>('move_external_file', args),
  move_file: <T = unknown>(args: CommandArgs['move_file']): Promise<T> => call<T>('move_file', args),
  move_folder: <T = unknown>(args: CommandArgs['move_folder']): Promise<T> => call<T>('move_folder', args),
  move_to_trash: <T = unknown>(args: CommandArgs['move_to_trash']): Promise<T> => call<T>('move_to_trash', args),
  notify_document_saved: <T = unknown>(args: CommandArgs['notify_document_saved']): Promise<T> => call<T>('notify_document_saved', args),
  parse_document_content: <T = unknown>(args: CommandArgs['parse_document_content']): Promise<T> => call<T>('parse_document_content', args),
  parse_document_file: <T = unknown>(args: CommandArgs['parse_document_file']): Promise<T> => call<T>('parse_document_file', args),
  pause_indexing_worker: <T = unknown>(): Promise<T> => call<T>('pause_indexing_worker', {}),
  peek_or_generate_document_id: <T = unknown>(args: CommandArgs['peek_or_generate_document_id']): Promise<T> => call<T>('peek_or_generate_document_id', args),
  pick_open_path: <T = unknown>(args: CommandArgs['pick_open_path']): Promise<T> => call<T>('pick_open_path', args),
  pick_output_folder: <T = unknown>(args: CommandArgs['pick_output_folder']): Promise<T> => call<T>('pick_output_folder', args),
  pick_save_path: <T = unknown>(args: CommandArgs['pick_save_path']): Promise<T> => call<T>('pick_save_path', args),
  pick_workspace_root: <T = unknown>(): Promise<T> => call<T>('pick_workspace_root', {}),
  placeholder_suggest_unique_filename: <T = unknown>(args: CommandArgs['placeholder_suggest_unique_filename']): Promise<T> => call<T>('placeholder_suggest_unique_filename', args),
  placeholder_target_exists: <T = unknown>(args: CommandArgs['placeholder_target_exists']): Promise<T> => call<T>('placeholder_target_exists', args),
  plan_filled_documents: <T = unknown>(args: CommandArgs['plan_filled_documents']): Promise<T> => call<T>('plan_filled_documents', args),
  playbook_approve: <T = unknown>(args: CommandArgs['playbook_approve']): Promise<T> => call<T>('playbook_approve', args),
  playbook_exception_add: <T = unknown>(args: CommandArgs['playbook_exception_add']): Promise<T> => call<T>('playbook_exception_add', args),
  playbook_exception_remove: <T = unknown>(args: CommandArgs['playbook_exception_remove']): Promise<T> => call<T>('playbook_exception_remove', args),
  playbook_exceptions_clear: <T = unknown>(args: CommandArgs['playbook_exceptions_clear']): Promise<T> => call<T>('playbook_exceptions_clear', args),
  playbook_exceptions_confirm: <T = unknown>(args: CommandArgs['playbook_exceptions_confirm']): Promise<T> => call<T>('playbook_exceptions_confirm', args),
  playbook_exceptions_read: <T = unknown>(args: CommandArgs['playbook_exceptions_read']): Promise<T> => call<T>('playbook_exceptions_read', args),
  playbook_inspect: <T = unknown>(args: CommandArgs['playbook_inspect']): Promise<T> => call<T>('playbook_inspect', args),
  playbook_position: <T = unknown>(args: CommandArgs['playbook_position']): Promise<T> => call<T>('playbook_position', args),
  preview_ostrel: <T = unknown>(args: CommandArgs['preview_ostrel']): Promise<T> => call<T>('preview_ostrel', args),
  read_binary_file: <T = unknown>(args: CommandArgs['read_binary_file']): Promise<T> => call<T>('read_binary_file', args),
  read_chat_attachment: <T = unknown>(args: CommandArgs['read_chat_attachment']): Promise<T> => call<T>('read_chat_attachment', args),
  read_document_file: <T = unknown>(args: CommandArgs['read_document_file']): Promise<T> => call<T>('read_document_file', args),
  reindex_document: <T = unknown>(args: CommandArgs['reindex_document']): Promise<T> => call<T>('reindex_document', args),
  rekey_chat_messages: <T = unknown>(args: CommandArgs['rekey_chat_messages']): Promise<T> => call<T>('rekey_chat_messages', args),
  reload_ostrels: <T = unknown>(): Promise<T> => call<T>('reload_ostrels', {}),
  reload_prompts: <T = unknown>(): Promise<T> => call<T>('reload_prompts', {}),
  remediate_fragment: <T = unknown>(args: CommandArgs['remediate_fragment']): Promise<T> => call<T>('remediate_fragment', args),
  remove_from_index: <T = unknown>(args: CommandArgs['remove_from_index']): Promise<T> => call<T>('remove_from_index', args),
  remove_workspace_root: <T = unknown>(args: CommandArgs['remove_workspace_root']): Promise<T> => call<T>('remove_workspace_root', args),
  rename_file: <T = unknown>(args: CommandArgs['rename_file']): Promise<T> => call<T>('rename_file', args),
  render_ostrel: <T = unknown>(args: CommandArgs['render_ostrel']): Promise<T> => call<T>('render_ostrel', args),
  reorder_workspace_roots: <T = unknown>(args: CommandArgs['reorder_workspace_roots']): Promise<T> => call<T>('reorder_workspace_roots', args),
  reset_prompt_override: <T = unknown>(args: CommandArgs['reset_prompt_override']): Promise<T> => call<T>('reset_prompt_override', args),
  resolve_ostrel_chain: <T = unknown>(args: CommandArgs['resolve_ostrel_chain']): Promise<T> => call<T>('resolve_ostrel_chain', args),
  restore_config_backup: <T = unknown>(): Promise<T> => call<T>('restore_config_backup', {}),
  restore_default_prompts: <T = unknown>(): Promise<T> => call<T>('restore_default_prompts', {}),
  resume_indexing_worker: <T = unknown>(): Promise<T> => call<T>('resume_indexing_worker', {}),
  retry_ostrel_batch: <T = unknown>(args: CommandArgs['retry_ostrel_batch']): Promise<T> => call<T>('retry_ostrel_batch', args),
  reveal_in_finder: <T = unknown>(args: CommandArgs['reveal_in_finder']): Promise<T> => call<T>('reveal_in_finder', args),
  run_garbage_collection: <T = unknown>(args: CommandArgs['run_garbage_collection']): Promise<T> => call<T>('run_garbage_collection', args),
  save_binary_file: <T = unknown>(args: CommandArgs['save_binary_file']): Promise<T> => call<T>('save_binary_file', args),
  save_chat_attachment: <T = unknown>(body: RawBody, options?: InvokeOptions): Promise<T> => invoke<T>('save_chat_attachment', body, options),
  save_chat_message: <T = unknown>(args: CommandArgs['save_chat_message']): Promise<T> => call<T>('save_chat_message', args),
  save_chat_messages_batch: <T = unknown>(args: CommandArgs['save_chat_messages_batch']): Promise<T> => call<T>('save_chat_messages_batch', args),
  save_document_file: <T = unknown>(args: CommandArgs['save_document_file']): Promise<T> => call<T>('save_document_file', args),
  scan_config_folder: <T = unknown>(args: CommandArgs['scan_config_folder']): Promise<T> => call<T>('scan_config_folder', args),
  scan_directories_for_root: <T = unknown>(args: CommandArgs['scan_directories_for_root']): Promise<T> => call<T>('scan_directories_for_root', args),
  scan_files_for_root: <T = unknown>(args: CommandArgs['scan_files_for_root']): Promise<T> => call<T>('scan_files_for_root', args),
  schedule_document_indexing: <T = unknown>(args: CommandArgs['schedule_document_indexing']): Promise<T> => call<T>('schedule_document_indexing', args),
  search_chat_messages: <T = unknown>(args: CommandArgs['search_chat_messages']): Promise<T> => call<T>('search_chat_messages', args),
  search_chunks: <T = unknown>(args: CommandArgs['search_chunks']): Promise<T> => call<T>('search_chunks', args),
  search_workspace_files: <T = unknown>(args: CommandArgs['search_workspace_files']): Promise<T> => call<T>('search_workspace_files', args),
  session_restore_begin: <T = unknown>(): Promise<T> => call<T>('session_restore_begin', {}),
  session_restore_end: <T = unknown>(): Promise<T> => call<T>('session_restore_end', {}),
  session_restore_was_interrupted: <T = unknown>(): Promise<T> => call<T>('session_restore_was_interrupted', {}),
  set_default_embedding_model: <T = unknown>(args: CommandArgs['set_default_embedding_model']): Promise<T> => call<T>('set_default_embedding_model', args),
  set_indexing_enabled: <T = unknown>(args: CommandArgs['set_indexing_enabled']): Promise<T> => call<T>('set_indexing_enabled', args),
  set_local_chat_model: <T = unknown>(args: CommandArgs['set_local_chat_model']): Promise<T> => call<T>('set_local_chat_model', args),
  set_prompt_override: <T = unknown>(args: CommandArgs['set_prompt_override']): Promise<T> => call<T>('set_prompt_override', args),
  set_secret: <T = unknown>(args: CommandArgs['set_secret']): Promise<T> => call<T>('set_secret', args),
  set_setting: <T = unknown>(args: CommandArgs['set_setting']): Promise<T> => call<T>('set_setting', args),
  start_indexing_worker: <T = unknown>(): Promise<T> => call<T>('start_indexing_worker', {}),
  stop_indexing_worker: <T = unknown>(): Promise<T> => call<T>('stop_indexing_worker', {}),
  support_diagnostics: <T = unknown>(): Promise<T> => call<T>('support_diagnostics', {}),
  switch_embedding_model: <T = unknown>(args: CommandArgs['switch_embedding_model']): Promise<T> => call<T>('switch_embedding_model', args),
  sync_document_index: <T = unknown>(): Promise<T> => call<T>('sync_document_index', {}),
  toggle_root_indexing: <T = unknown>(args: CommandArgs['toggle_root_indexing']): Promise<T> => call<T>('toggle_root_indexing', args),
  unload_local_model: <T = unknown>(): Promise<T> => call<T>('unload_local_model', {}),
  update_document: <T = unknown>(args: CommandArgs['update_document']): Promise<T> => call<T>('update_document', args),
  update_document_details: <T = unknown>(args: CommandArgs['update_document_details']): Promise<T> => call<T>('update_document_details', args),
  update_editor_settings: <T = unknown>(args: CommandArgs['update_editor_settings']): Promise<T> => call<T>('update_editor_settings', args),
  update_ostrel: <T = unknown>(args: CommandArgs['update_ostrel']): Promise<T> => call<T>('update_ostrel', args),
  update_ostrels_ui_placement: <T = unknown>(args: CommandArgs['update_ostrels_ui_placement']): Promise<T> => call<T>('update_ostrels_ui_placement', args),
  update_ostrels_ui_shortcuts: <T = unknown>(args: CommandArgs['update_ostrels_ui_shortcuts']): Promise<T> => call<T>('update_ostrels_ui_shortcuts', args),
  validate_ostrel: <T = unknown>(args: CommandArgs['validate_ostrel']): Promise<T> => call<T>('validate_ostrel', args),
  validate_ostrel_template: <T = unknown>(args: CommandArgs['validate_ostrel_template']): Promise<T> => call<T>('validate_ostrel_template', args),
  validate_ostrel_yaml: <T = unknown>(args: CommandArgs['validate_ostrel_yaml']): Promise<T> => call<T>('validate_ostrel_yaml', args),
  warm_local_engine: <T = unknown>(): Promise<T> => call<T>('warm_local_engine', {}),
  write_filled_output: <T = unknown>(args: CommandArgs['write_filled_output']): Promise<T> => call<T>('write_filled_output', args),
} as const;

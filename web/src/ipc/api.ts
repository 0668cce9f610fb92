// The page's wrappers of the back-end commands, grouped by namespace. Each wrapper sends one command
// with fixed argument keys and adds no handling: a refusal rejects its promise with the back end's
// text. A key marked "only if given" is left out when the caller gave no value (JSON drops undefined);
// a key marked "null if absent" is sent as null. The namespace names are fixed, because some callers
// pick a namespace by name from a lazily imported module.

import { commands, type CommandArgs } from './commands';
import { invoke, listen } from './client';
import type { EventHandler, Unlisten } from './events';
import { bytesFromJson, exportedPdf, type ExportedPdf } from './bytes';
import { tokenizerSample } from './tokenizerSample';
import type {
  ConfigRecoveryState,
  ConfigRestoreResult,
  DraftSnapshot,
  PickWorkspaceRootResult,
  SupportedExtensions,
  WorkspaceRoot,
} from './types';

/** The providers a model call names. */
export type ProviderName = CommandArgs['chat']['provider'];

const onlyIfGiven = <T>(value: T | null | undefined): T | undefined => (value === null ? undefined : value);

export const documents = {
  create: (input: object) => commands.create_document({ input }),
  get: (id: string) => commands.get_document({ id }),
  list: () => commands.list_documents(),
  update: (id: string, input: object) => commands.update_document({ id, input }),
  delete: (id: string) => commands.delete_document({ id }),
  discardEphemeral: (documentId: string) => commands.discard_ephemeral_document({ documentId }),
};

export const draftSnapshots = {
  upsert: (input: DraftSnapshot) => commands.draft_snapshot_upsert({ input }),
  /** The same write sent so that it completes while the page unloads. */
  upsertKeepalive: (input: DraftSnapshot) => commands.draft_snapshot_upsert({ input }, { keepalive: true }),
  list: () => commands.draft_snapshot_list<DraftSnapshot[]>(),
  markClosed: (virtualPath: string) => commands.draft_snapshot_mark_closed({ virtualPath }),
  delete: (virtualPath: string) => commands.draft_snapshot_delete({ virtualPath }),
};

export const documentDetails = {
  get: (path: string) => commands.get_document_details({ path }),
  update: (path: string, updates: object) => commands.update_document_details<string>({ path, updates }),
  bootstrapMemory: (args: { path: string; provider: ProviderName; authToken?: string }) =>
    commands.bootstrap_document_memory({ path: args.path, provider: args.provider, authToken: args.authToken }),
};

export interface ChatDocumentWithToolsArgs {
  provider: ProviderName;
  documentId: string;
  message: string;
  documentContent?: string;
  documentTitle?: string;
  model?: string;
  userContext?: object;
  authToken?: string;
  filePath?: string;
  attachments?: object[];
}

export const llm = {
  /** `cancelKey`: a cancelChat with that key stops the call under way. */
  chat: (provider: ProviderName, request: object, outputType?: NonNullable<CommandArgs['chat']['outputType']>, wholeDocumentOstrelId?: string, cancelKey?: string) =>
    commands.chat({ provider, request, outputType: onlyIfGiven(outputType), wholeDocumentOstrelId: onlyIfGiven(wholeDocumentOstrelId), cancelKey: onlyIfGiven(cancelKey) }),
  embed: (provider: ProviderName, request: object) => commands.embed({ provider, request }),
  chatDocumentWithTools: (args: ChatDocumentWithToolsArgs) =>
    commands.chat_document_with_tools({
      provider: args.provider,
      documentId: args.documentId,
      message: args.message,
      documentContent: onlyIfGiven(args.documentContent),
      documentTitle: onlyIfGiven(args.documentTitle),
      model: onlyIfGiven(args.model),
      userContext: onlyIfGiven(args.userContext),
      authToken: onlyIfGiven(args.authToken),
      filePath: onlyIfGiven(args.filePath),
      attachments: args.attachments !== undefined && args.attachments.length > 0 ? args.attachments : undefined,
    }),
  cancelChat: (documentId: string) => commands.cancel_chat({ documentId }),
};

export const remediation = {
  remediateFragment: (provider: ProviderName, input: object, authToken?: string, cancelKey?: string) =>
    commands.remediate_fragment({ provider, input, authToken: onlyIfGiven(authToken), cancelKey: onlyIfGiven(cancelKey) }),
};

export const outline = {
  getDocumentOutline: (path: string) => commands.get_document_outline({ path }),
  getDocumentSection: (path: string, section: string) => commands.get_document_section({ path, section }),
};

export const inlineInsert = {
  generate: (provider: ProviderName, input: object, authToken?: string, cancelKey?: string) =>
    commands.generate_inline_insert({ provider, input, authToken: onlyIfGiven(authToken), cancelKey: onlyIfGiven(cancelKey) }),
};

export const localEngine = {
  status: () => commands.local_engine_status(),
  loadModel: (modelId: string) => commands.load_local_model({ modelId }),
  unloadModel: () => commands.unload_local_model(),
  warmUp: () => commands.warm_local_engine(),
  applyContextWindow: () => commands.apply_local_context_window(),
  applyIdleUnload: () => commands.apply_local_idle_unload(),
  applyRuntimeDevice: () => commands.apply_local_runtime_device(),
  setLocalChatModel: (modelId: string | null) => commands.set_local_chat_model({ modelId }),
  listCuratedModels: () => commands.list_curated_models(),
  /** `signal` lets the page stop waiting for a download it cancelled. */
  downloadModel: (modelId: string, quant: string, signal?: AbortSignal) =>
    commands.download_model({ modelId, quant }, signal === undefined ? undefined : { signal }),
  deleteModel: (modelId: string, quant: string) => commands.delete_model({ modelId, quant }),
  cancelDownload: (modelId: string, quant: string) => commands.cancel_model_download({ modelId, quant }),
  storage: () => commands.model_storage(),
  hfSearch: (query: string, sort: string, cursor: string) => commands.hf_search_models({ query, sort, cursor }),
  hfRepoFiles: (repo: string, revision: string) => commands.hf_repo_files({ repo, revision }),
  hfPreviewFile: (repo: string, file: string, revision: string, sizeBytes: number) =>
    commands.hf_preview_file({ repo, file, revision, sizeBytes }),
  downloadHfModel: (repo: string, file: string, license: string, revision?: string, signal?: AbortSignal) =>
    commands.download_hf_model(revision === undefined ? { repo, file, license } : { repo, file, license, revision }, signal === undefined ? undefined : { signal }),
  onDownloadProgress: (handler: EventHandler): Unlisten => listen('models:download-progress', handler),
  onEngineStatus: (handler: EventHandler): Unlisten => listen('local-engine:status', handler),
};

export const settings = {
  set: (key: string, value: string) => commands.set_setting({ key, value }),
  get: (key: string) => commands.get_setting<string | null>({ key }),
  setSecret: (key: string, value: string) => commands.set_secret({ key, value }),
  getAuthSession: () => commands.get_auth_session(),
  deleteSecret: (key: string) => commands.delete_secret({ key }),
  hasSecret: (key: string) => commands.has_secret<boolean>({ key }),
  getIndexingEnabled: () => commands.get_indexing_enabled<boolean>(),
  setIndexingEnabled: (enabled: boolean) => commands.set_indexing_enabled({ enabled }),
  enableSemanticSearch: () => commands.enable_semantic_search(),
  disableSemanticSearch: () => commands.disable_semantic_search(),
};

export const ostrelsUi = {
  getSettings: () => commands.get_ostrels_ui_settings(),
  updatePlacement: (placement: string, settings: object) => commands.update_ostrels_ui_placement({ placement, settings }),
  updateShortcuts: (shortcuts: Record<string, string>) => commands.update_ostrels_ui_shortcuts({ shortcuts }),
};

export const editorSettings = {
  get: () => commands.get_editor_settings(),
  update: (settings: CommandArgs['update_editor_settings']['settings']) => commands.update_editor_settings({ settings }),
  getAvailableFonts: () => commands.get_available_fonts(),
};

export const appMenu = {
  setAccelerators: (accelerators: Record<string, string | null>) => commands.menu_set_accelerators({ accelerators }),
  setOstrels: (items: { id: string; label: string }[]) => commands.menu_set_ostrels({ items }),
};

export const systemFonts = {
  list: () => commands.list_system_fonts(),
  isAvailable: (family: string) => commands.is_system_font_available<boolean>({ family }),
};

export type GenerateTemplateRequest = CommandArgs['generate_ostrel_template'];

/** The estimate's arguments, with the content its tokenizer sample is cut from. */
export type EstimateExecutionRequest = Omit<CommandArgs['estimate_ostrel_execution'], 'contentSample'> & { readonly content?: string };

export const ostrels = {
  list: () => commands.list_ostrels(),
  get: (id: string) => commands.get_ostrel({ id }),
  create: (ost: object) => commands.create_ostrel({ ost }),
  update: (id: string, ost: object) => commands.update_ostrel({ id, ost }),
  delete: (id: string) => commands.delete_ostrel_cmd({ id }),
  duplicate: (id: string) => commands.duplicate_ostrel({ id }),
  validateYaml: (content: string) => commands.validate_ostrel_yaml({ content }),
  validate: (ost: object) => commands.validate_ostrel({ ost }),
  getOutputTypes: () => commands.get_output_types(),
  generateTemplate: (request: GenerateTemplateRequest) =>
    commands.generate_ostrel_template({
      provider: request.provider,
      description: request.description,
      outputType: request.outputType,
      outputContract: request.outputContract,
      variables: request.variables,
      contextTokens: request.contextTokens,
      authToken: request.authToken,
    }),
  render: (id: string, context: object, provider: string) => commands.render_ostrel({ id, context, provider }),
  preview: (template: string, context: object) => commands.preview_ostrel({ template, context }),
  validateTemplate: (template: string) => commands.validate_ostrel_template({ template }),
  reload: () => commands.reload_ostrels(),
  resolveChain: (id: string) => commands.resolve_ostrel_chain({ id }),
  estimateExecution: (request: EstimateExecutionRequest) =>
    commands.estimate_ostrel_execution({
      ostrelId: request.ostrelId,
      contentBytes: request.contentBytes,
      provider: request.provider,
      stepsCount: request.stepsCount,
      contentSample:
        request.provider === 'local' && request.content !== undefined && request.content !== ''
          ? tokenizerSample(request.content)
          : undefined,
      playbookPath: request.playbookPath,
    }),
  executeBatch: (executionId: string, ostrelId: string, context: object, provider: string, authToken?: string) =>
    commands.execute_ostrel_batch({ executionId, ostrelId, context, provider, authToken }),
  retryBatch: (executionId: string, context: object, provider: string, retryState: object, authToken?: string) =>
    commands.retry_ostrel_batch({ executionId, context, provider, retryState, authToken }),
  cancelBatch: (executionId: string) => commands.cancel_ostrel_batch({ executionId }),
  onBatchProgress: (handler: EventHandler): Unlisten => listen('ostrels:batch_progress', handler),
  onBatchChunkResult: (handler: EventHandler): Unlisten => listen('ostrels:batch_chunk_result', handler),
};

/** A picture of a PDF export, its bytes as they are. */
export interface ExportPicture {
  readonly id: string;
  readonly mime: string;
  readonly bytes: Uint8Array;
}

export interface ExportRequest {
  content: string;
  title: string;
  includeMetadata: boolean;
  fontFamily: string;
}

export const exportApi = {
  toHtml: (request: ExportRequest) =>
    commands.export_to_html({ content: request.content, title: request.title, includeMetadata: request.includeMetadata, fontFamily: request.fontFamily }),
  /**
   * `fontFamily` one of the embeddable keys, or absent for Liberation Sans; `images` absent when there
   * are none. The pictures' bytes go beside the arguments as they are, each picture naming their size.
   */
  toPdf: async (request: Omit<ExportRequest, 'fontFamily'> & { fontFamily?: string | undefined; images?: readonly ExportPicture[] | undefined }): Promise<ExportedPdf> => {
    const args = { content: request.content, title: request.title, includeMetadata: request.includeMetadata, fontFamily: request.fontFamily };
    const images = request.images ?? [];
    if (images.length === 0) return exportedPdf(await commands.export_to_pdf(args));
    const described = images.map((image) => ({ id: image.id, mime: image.mime, size: image.bytes.length }));
    return exportedPdf(await commands.export_to_pdf({ ...args, images: described }, { bytes: images.map((image) => image.bytes) }));
  },
};

export const system = {
  getInstallLocationIssue: () => commands.get_install_location_issue<string | null>(),
  getDistributionChannel: () => commands.get_distribution_channel<string>(),
  listWorkspaceRoots: () => commands.list_workspace_roots<WorkspaceRoot[]>(),
  getConfigRecoveryState: () => commands.get_config_recovery_state<ConfigRecoveryState | null>(),
  restoreConfigBackup: () => commands.restore_config_backup<ConfigRestoreResult>(),
  dismissConfigRecovery: () => commands.dismiss_config_recovery(),
  pickWorkspaceRoot: () => commands.pick_workspace_root<PickWorkspaceRootResult | null>(),
  addWorkspaceRoot: (path: string) => commands.add_workspace_root<PickWorkspaceRootResult | null>({ path }),
  removeWorkspaceRoot: (path: string) => commands.remove_workspace_root({ path }),
  toggleRootIndexing: (path: string) => commands.toggle_root_indexing({ path }),
  reorderWorkspaceRoots: (paths: string[]) => commands.reorder_workspace_roots({ paths }),
  getAppDataPath: () => commands.get_app_data_path<string>(),
  getSupportedExtensions: () => commands.get_supported_extensions<SupportedExtensions>(),
  drainPendingOpenFiles: () => commands.drain_pending_open_files<string[]>(),
  getCurrentChangelog: () => commands.get_current_changelog(),
};

export const support = {
  diagnostics: () => commands.support_diagnostics(),
};

export const playbooks = {
  inspect: (path: string) => commands.playbook_inspect({ path }),
  approve: (path: string, expectedHash: string) => commands.playbook_approve({ path, expectedHash }),
  position: (path: string, positionId: string, expectedHash: string) => commands.playbook_position({ path, positionId, expectedHash }),
  exceptions: {
    read: (path: string) => commands.playbook_exceptions_read({ path }),
    add: (path: string, exception: object) => commands.playbook_exception_add({ path, exception }),
    remove: (path: string, exception: object) => commands.playbook_exception_remove({ path, exception }),
    clear: (path: string) => commands.playbook_exceptions_clear({ path }),
    confirm: (path: string, expectedHash: string) => commands.playbook_exceptions_confirm({ path, expectedHash }),
  },
};

export const documentTemplates = {
  list: () => commands.doc_templates_list(),
  get: (id: string) => commands.doc_templates_get({ id }),
  /** `expectedModifiedMs` only if given: without it the back end saves without the on-disk check. */
  save: (id: string, update: object, expectedModifiedMs: number | null) => commands.doc_templates_save({ id, update, expectedModifiedMs: onlyIfGiven(expectedModifiedMs) }),
  create: (kind: CommandArgs['doc_templates_create']['kind'], name: string, body?: string | null) => commands.doc_templates_create({ kind, name, body: body ?? null }),
  duplicate: (id: string) => commands.doc_templates_duplicate({ id }),
  remove: (id: string) => commands.doc_templates_delete({ id }),
  instantiate: (id: string) => commands.doc_templates_instantiate({ id }),
  blankPlaybook: () => commands.doc_templates_blank_playbook(),
};

export const sessionRestore = {
  wasInterrupted: () => commands.session_restore_was_interrupted<boolean>(),
  begin: () => commands.session_restore_begin(),
  end: () => commands.session_restore_end(),
};

export const deeplink = {
  drainPendingImports: () => commands.drain_pending_deeplink_imports<unknown[]>(),
  confirmImport: (requestId: string, approved: boolean) => commands.confirm_deeplink_import({ requestId, approved }),
};

export const indexing = {
  chunkDocument: (documentId: string) => commands.chunk_document({ documentId }),
  getDocumentChunks: (documentId: string) => commands.get_document_chunks({ documentId }),
  embedDocumentChunks: (documentId: string, modelName: string) => commands.embed_document_chunks({ documentId, modelName }),
  getDocumentEmbeddingStats: (documentId: string) => commands.get_document_embedding_stats({ documentId }),
  indexDocument: (documentId: string, modelName: string) => commands.index_document({ documentId, modelName }),
  reindexDocument: (documentId: string, modelName: string) => commands.reindex_document({ documentId, modelName }),
  clearDocumentIndex: (documentId: string) => commands.clear_document_index({ documentId }),
  getEmbeddingModels: () => commands.get_embedding_models<unknown[]>(),
  setDefaultEmbeddingModel: (modelName: string) => commands.set_default_embedding_model({ modelName }),
  getDefaultEmbeddingModel: () => commands.get_default_embedding_model(),
  isEmbeddingModelReady: (modelName: string) => commands.is_embedding_model_ready<boolean>({ modelName }),
  getIndexingStats: () => commands.get_indexing_stats(),
  isDocumentChunked: (documentId: string) => commands.is_document_chunked<boolean>({ documentId }),
  isDocumentEmbedded: (documentId: string) => commands.is_document_embedded<boolean>({ documentId }),
  searchChunks: (query: string, limit: number) => commands.search_chunks<unknown>({ query, limit }),
  findSimilarChunks: (chunkId: number, limit: number) => commands.find_similar_chunks<unknown[]>({ chunkId, limit }),
  searchWorkspaceFiles: (query: string, limit: number) => commands.search_workspace_files({ query, limit }),
  startWorker: () => commands.start_indexing_worker(),
  stopWorker: () => commands.stop_indexing_worker(),
  pauseWorker: () => commands.pause_indexing_worker(),
  resumeWorker: () => commands.resume_indexing_worker(),
  getWorkerStatus: () => commands.get_worker_status(),
  getQueueStats: () => commands.get_queue_stats(),
  scheduleDocument: (documentId: string, priority: number) => commands.schedule_document_indexing({ documentId, priority }),
  clearAllEmbeddings: () => commands.clear_all_embeddings(),
  switchEmbeddingModel: (modelName: string) => commands.switch_embedding_model({ modelName }),
};

export const prompts = {
  list: () => commands.list_prompts(),
  overlayState: () => commands.get_prompts_overlay_state(),
  get: (id: string) => commands.get_prompt({ id }),
  getDetails: (id: string) => commands.get_prompt_details({ id }),
  setOverride: (id: string, system: string, user?: string) => commands.set_prompt_override(user === undefined ? { id, system } : { id, system, user }),
  resetOverride: (id: string) => commands.reset_prompt_override({ id }),
  reload: () => commands.reload_prompts(),
  restoreDefaults: () => commands.restore_default_prompts(),
  getConfigPath: () => commands.get_prompts_config_path<string>(),
};

export const legal = {
  getRequired: () => commands.legal_get_required_acceptances(),
  getContent: (id: string) => commands.legal_get_document_content({ id }),
  record: (documents: object[]) => commands.legal_record_acceptances({ documents }),
};

export const placeholders = {
  has: (text: string) => commands.has_placeholders<boolean>({ text }),
  extract: (text: string) => commands.extract_placeholders({ text }),
  apply: (text: string, values: Readonly<Record<string, string>>) => commands.apply_placeholders<string>({ text, values }),
  generate: (sourceText: string, values: Readonly<Record<string, string>>, directory: string, filename: string) =>
    commands.generate_filled_document({ sourceText, values, directory, filename }),
  /** The bytes go as the raw body (a JSON list of numbers would be four to five times their size), the folder and name as headers. */
  writeOutput: (directory: string, filename: string, contents: Uint8Array) =>
    invoke('write_filled_output', contents, { headers: { 'x-output-directory': encodeURIComponent(directory), 'x-output-filename': encodeURIComponent(filename) } }),
  planSeries: (directory: string, filename: string, rows: readonly Readonly<Record<string, string>>[]) => commands.plan_filled_documents({ directory, filename, rows }),
  generateSeries: (sourceText: string, rows: readonly Readonly<Record<string, string>>[], directory: string, filenames: string[]) =>
    commands.generate_filled_documents({ sourceText, rows, directory, filenames }),
  pickOutputFolder: (defaultDir?: string | null) => commands.pick_output_folder<string | null>({ defaultDir: defaultDir ?? null }),
  targetExists: (directory: string, filename: string) => commands.placeholder_target_exists<boolean>({ directory, filename }),
  suggestUniqueFilename: (directory: string, filename: string) =>
    commands.placeholder_suggest_unique_filename<string>({ directory, filename }),
};

export { bytesFromJson };

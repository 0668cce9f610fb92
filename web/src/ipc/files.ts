// The wrappers of the file commands, kept apart from api.ts beside the page's file helpers.

import { commands, type CommandArgs } from './commands';
import { bytesFromJson } from './bytes';
import type { DialogFilter, FileInfo, IndexedDocumentRow } from './types';

const dialogFilters = (filters: readonly DialogFilter[] | null | undefined) =>
  filters === undefined || filters === null ? null : filters.map(([name, extensions]) => [name, [...extensions]]);

export const scanFilesForRoot = (rootPath: string) => commands.scan_files_for_root({ rootPath });
export const scanDirectoriesForRoot = (rootPath: string) => commands.scan_directories_for_root({ rootPath });
export const createConfigFile = (folderName: string, name: string) => commands.create_config_file({ folderName, name });
export const deleteConfigFile = (path: string) => commands.delete_config_file({ path });
export const getFileInfo = (path: string) => commands.get_file_info<FileInfo>({ path });
export const listDocuments = () => commands.list_indexed_documents<IndexedDocumentRow[]>();
export const indexFile = (filePath: string, mintIfMissing: boolean) => commands.index_file({ filePath, mintIfMissing });
export const removeFromIndex = (filePath: string) => commands.remove_from_index({ filePath });
export const getDocumentId = (filePath: string) => commands.get_document_id<string>({ filePath });
export const peekOrGenerateDocumentId = (filePath: string) => commands.peek_or_generate_document_id({ filePath });
export const commitDocumentId = (filePath: string, candidateId: string) => commands.commit_document_id({ filePath, candidateId });
export const rekeyChatMessages = (fromId: string, toId: string) => commands.rekey_chat_messages({ fromId, toId });
export const parseFile = (filePath: string) => commands.parse_document_file({ filePath });
export const saveFile = (filePath: string, content: string) => commands.save_document_file({ filePath, content });
export const readFile = (filePath: string) => commands.read_document_file<string>({ filePath });
export const syncIndex = () => commands.sync_document_index();
export const createFolder = (rootPath: string, relativePath: string) => commands.create_folder({ rootPath, relativePath });
export const revealInFinder = (path: string) => commands.reveal_in_finder({ path });
export const moveToTrash = (path: string) => commands.move_to_trash({ path });
export const renameFile = (from: string, to: string) => commands.rename_file({ from, to });
export const moveFile = (from: string, to: string) => commands.move_file({ from, to });
export const moveFolder = (from: string, to: string) => commands.move_folder({ from, to });
export const copyExternalFile = (sourcePath: string, targetRoot: string, targetFolder: string) =>
  commands.copy_external_file<string>({ sourcePath, targetRoot, targetFolder });
export const moveExternalFile = (sourcePath: string, targetRoot: string, targetFolder: string) =>
  commands.move_external_file<string>({ sourcePath, targetRoot, targetFolder });
export const checkPathsAreDirectories = (paths: string[]) => commands.check_paths_are_directories<boolean[]>({ paths });
export const readBinaryFile = async (filePath: string): Promise<Uint8Array> =>
  bytesFromJson(await commands.read_binary_file({ filePath }));
export const fileExists = (filePath: string) => commands.file_exists<boolean>({ filePath });

/** The native save dialog; a cancelled dialog (or a missing answer) gives null. */
export async function pickSavePath(
  kind: CommandArgs['pick_save_path']['kind'],
  defaultName?: string | null,
  defaultDir?: string | null,
  filters?: readonly DialogFilter[] | null,
): Promise<string | null> {
  const answer = await commands.pick_save_path<string | null | undefined>({
    kind,
    defaultName: defaultName ?? null,
    defaultDir: defaultDir ?? null,
    filters: dialogFilters(filters),
  });
  return answer ?? null;
}

/** The native open dialog; a cancelled dialog (or a missing answer) gives null. */
export async function pickOpenPath(
  kind: CommandArgs['pick_open_path']['kind'],
  defaultDir?: string | null,
  filters?: readonly DialogFilter[] | null,
): Promise<string | null> {
  const answer = await commands.pick_open_path<string | null | undefined>({
    kind,
    defaultDir: defaultDir ?? null,
    filters: dialogFilters(filters),
  });
  return answer ?? null;
}

/** The bytes go beside the path, as they are. */
export const saveBinaryFile = (filePath: string, contents: Uint8Array) =>
  commands.save_binary_file({ filePath }, { bytes: contents });
/** The HTML page of a file for its preview; `cancelKey` names the conversion for its Cancel. */
export const convertToHtmlPreview = (path: string, cancelKey: string, signal?: AbortSignal) =>
  commands.convert_to_html_preview<string>({ path, cancelKey }, { signal });
/** A conversion the user may stop: the key a cancel_chat names, and the abort of its request. */
export interface ConversionCancel {
  readonly key: string;
  readonly signal: AbortSignal;
}
export const convertForImport = (path: string, cancel?: ConversionCancel) =>
  cancel === undefined
    ? commands.convert_for_import({ path })
    : commands.convert_for_import({ path, cancelKey: cancel.key }, { signal: cancel.signal });
export const commitImportAssets = (importId: string, mdPath: string) => commands.commit_import_assets({ importId, mdPath });
export const classifyImportedDocument = (path: string, authToken?: string | null) =>
  commands.classify_imported_document({ path, authToken: authToken ?? null });
export const findConvertedMarkdown = (sourcePath: string) => commands.find_converted_markdown<string | null>({ sourcePath });
export const listSourcePairs = (folder: string) => commands.list_source_pairs({ folder });

// Save, Save As, and saving a draft as a file.

import { toast } from 'sonner';
import { errorText } from '../ipc/answer';
import { system, draftSnapshots } from '../ipc/api';
import { commitImportAssets, indexFile, pickSavePath, readFile, saveFile } from '../ipc/files';
import { canHaveFrontmatterId, isDocumentPath, isVirtualPath, lastSegment } from '../files/fileKinds';
import { combineFrontmatter, extractFrontmatter, frontmatterForCopy, frontmatterWithTitle } from '../files/frontmatter';
import { getFileLabel, isSameFileLoose, saveDialogFiltersFor, titleFromFileName } from '../files/pathHelpers';
import { parentFolder } from '../files/roots';
import { useDocumentsStore } from '../stores/documentsStore';
import { useOpenFilesStore } from '../stores/openFilesStore';
import { useTabSnapshotsStore } from '../stores/tabSnapshotsStore';
import { useReadingPositionsStore } from '../stores/readingPositionsStore';
import { useTableLayoutsStore } from '../stores/tableLayoutsStore';
import { useVirtualDocumentsStore } from '../stores/virtualDocumentsStore';
import { getDocumentIdFromPath, primeDocumentIdCache, resolveDocumentId, ensureSessionDocumentId, draftAutosave } from '../documents/api';
import { rekeySessionData } from '../stores/sessionRekey';
import { useCurrentDocumentStore } from '../stores/currentDocumentStore';
import { proposedDraftFileName, savedDraftTitle } from './draftTitle';
import { getActiveEditor } from '../stores/activeEditor';

export const OPEN_IN_OTHER_TAB = 'That file is open in another tab. Close it first.';
export const ASSETS_WARNING = 'The document was saved, but its images could not be placed in the assets folder: ';

/** The text the editor shows for `path`, else what the page holds for it. */
function editorText(path: string): string {
  const editor = getActiveEditor(path);
  if (editor !== null) return editor.getDocText();
  const current = useCurrentDocumentStore.getState();
  if (current.filePath === path) return current.content;
  const snapshot = useTabSnapshotsStore.getState().getSnapshot(path)?.content;
  if (snapshot !== null && snapshot !== undefined) return snapshot;
  return useVirtualDocumentsStore.getState().getEntry(path)?.initialContent ?? '';
}

/** Commits the pictures of a converted import once its Markdown has its final path. */
export async function commitImportAssetsFor(importId: string | null | undefined, markdownPath: string): Promise<boolean> {
  if (importId === null || importId === undefined || importId === '') return true;
  try {
    await commitImportAssets(importId, markdownPath);
    return true;
  } catch (error) {
    toast.warning(`${ASSETS_WARNING}${errorText(error)}`);
    return false;
  }
}

/**
 * Saves a draft as a file through the save dialog (named `fileName` when given). Answers the new path,
 * or null when the dialog was cancelled or the save failed (the failure is shown).
 */
export async function saveDraftAsFile(draftPath: string, fileName?: string): Promise<string | null> {
  const drafts = useVirtualDocumentsStore.getState();
  const entry = drafts.getEntry(draftPath);
  if (entry === undefined) throw new Error(`No draft for ${draftPath}`);
  const text = editorText(draftPath);
  const proposed = fileName !== undefined && fileName !== '' ? fileName : proposedDraftFileName(entry.title, text, entry.extension);
  let folder: string | null = entry.targetFolder !== '' ? entry.targetFolder : null;
  if (folder === null) {
    const roots = await system.listWorkspaceRoots().catch(() => []);
    folder = Array.isArray(roots) && roots[0] !== undefined ? roots[0].path : null;
  }
  let target: string | null;
  try {
    target = await pickSavePath('document', proposed, folder, saveDialogFiltersFor(proposed));
  } catch (error) {
    console.error('Failed to save virtual document:', error);
    toast.error('Failed to save document', { description: errorText(error) });
    return null;
  }
  if (target === null) return null;

  try {
    const content = canHaveFrontmatterId(target)
      ? combineFrontmatter(frontmatterWithTitle(entry.frontmatter, savedDraftTitle(entry.title, text, lastSegment(target))), text)
      : text;
    await saveFile(target, content);
    if (await commitImportAssetsFor(entry.importId, target)) drafts.clearImportId(draftPath);
    if (isDocumentPath(target)) {
      await indexFile(target, true).catch((error: unknown) => console.warn('[App] index after save-as failed:', error));
    }
    await useDocumentsStore.getState().fetchDocuments();

    try {
      const indexed = getDocumentIdFromPath(target);
      const newId = indexed ?? (isDocumentPath(target) ? await resolveDocumentId(target) : await ensureSessionDocumentId(target));
      primeDocumentIdCache(target, newId);
      await rekeySessionData(draftPath, newId, target);
      if (entry.documentId !== null) await rekeySessionData(entry.documentId, newId, target);
    } catch (error) {
      console.warn('[App] session-data migration after save-as:', error);
    }

    draftAutosave.cancel(draftPath);
    useOpenFilesStore.getState().replaceFile(draftPath, target);
    const snapshots = useTabSnapshotsStore.getState();
    snapshots.clearSnapshot(draftPath);
    snapshots.clearHistory(draftPath);
    useReadingPositionsStore.getState().replaceKey(draftPath, target);
    useTableLayoutsStore.getState().replaceKey(draftPath, target);
    drafts.removeEntry(draftPath);
    await draftSnapshots.delete(draftPath).catch((error: unknown) => console.warn('[App] draft snapshot delete after save-as failed:', error));
    useDocumentsStore.getState().selectDocument(target);
    return target;
  } catch (error) {
    console.error('Failed to save virtual document:', error);
    toast.error('Failed to save document', { description: errorText(error) });
    return null;
  }
}

/** Save of the active tab: a draft is saved as a file, any other tab by its editor. */
export async function saveActiveTab(): Promise<void> {
  const path = useDocumentsStore.getState().selectedPath;
  if (path === null) return;
  if (isVirtualPath(path)) {
    await saveDraftAsFile(path);
    return;
  }
  const editor = getActiveEditor(path);
  if (editor !== null) await editor.save();
}

/**
 * Save As of a file tab: the text goes to a new file (the same file is simply saved), which opens as
 * its own tab; the first tab keeps its unsaved state. Answers the new path or null.
 */
export async function saveAsCopy(path: string): Promise<string | null> {
  if (isVirtualPath(path)) return saveDraftAsFile(path);
  const name = getFileLabel(path);
  let target: string | null;
  try {
    target = await pickSavePath('save_as', name, parentFolder(path), saveDialogFiltersFor(name));
  } catch (error) {
    console.error('[App] Save As failed:', error);
    toast.error('Failed to save copy', { description: errorText(error) });
    return null;
  }
  if (target === null) return null;
  if (isSameFileLoose(target, path)) {
    await getActiveEditor(path)?.save();
    return target;
  }
  if (useOpenFilesStore.getState().openFiles.some((tab) => tab !== path && isSameFileLoose(tab, target))) {
    toast.error(OPEN_IN_OTHER_TAB);
    return null;
  }
  try {
    const text = editorText(path);
    let content = text;
    if (canHaveFrontmatterId(target)) {
      const frontmatter = await readFile(path)
        .then((source) => extractFrontmatter(source).frontmatter)
        .catch(() => null);
      if (frontmatter !== null) content = combineFrontmatter(frontmatterForCopy(frontmatter, titleFromFileName(lastSegment(target)) || 'Untitled'), text);
    }
    await saveFile(target, content);
    if (isDocumentPath(target)) {
      await indexFile(target, true).catch((error: unknown) => console.warn('[App] index after Save As failed:', error));
    }
    await useDocumentsStore.getState().fetchDocuments();
    useOpenFilesStore.getState().openFile(target);
    useDocumentsStore.getState().selectDocument(target);
    return target;
  } catch (error) {
    console.error('[App] Save As failed:', error);
    toast.error('Failed to save copy', { description: errorText(error) });
    return null;
  }
}

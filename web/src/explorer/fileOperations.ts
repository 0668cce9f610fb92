// The Explorer's operations on files, folders and roots. Everything on disk is a back-end command;
// the page then follows: the document list is fetched again, open tabs and per-path state take the
// new paths, and the tree is rescanned where the disk may have changed.

import { createElement, Fragment } from 'react';
import { toast } from 'sonner';
import { draftSnapshots, system } from '../ipc/api';
import { commands } from '../ipc/commands';
import { errorText } from '../ipc/answer';
import { createFolder, moveFile, moveFolder, moveToTrash, renameFile, revealInFinder } from '../ipc/files';
import { confirm, prompt } from '../stores/dialogStore';
import { isVirtualPath, lastSegment } from '../files/fileKinds';
import { findOwningRoot, isPathUnderRoot, pathRelativeToRoot } from '../files/roots';
import { REVEAL_FAILED_TEXT } from '../files/platform';
import { useDocumentsStore } from '../stores/documentsStore';
import { useWorkspaceRootsStore } from '../stores/workspaceRootsStore';
import { useOpenFilesStore } from '../stores/openFilesStore';
import { useTabSnapshotsStore } from '../stores/tabSnapshotsStore';
import { useVirtualDocumentsStore } from '../stores/virtualDocumentsStore';
import { cleanUpClosedTab, closeTab, invalidateDocumentIdCache, syncPathChange, askRenameTarget } from '../documents/api';
import { useExplorerScan } from '../stores/explorerScan';
import { useExplorerStateStore } from './explorerStateStore';
import { useExplorerUi } from './explorerUiStore';
import { ancestorFolders } from '../files/fileTree';
import { cleanFolderName, isValidMove, movedPath, outsideWorkspaceMessage, pathAfterMove, rootName, type MoveItem } from '../files/treeRules';

/** Failures shown with the error as description and kept for 8 seconds. */
const LONG_TOAST_MS = 8_000;

function failure(title: string, error: unknown): void {
  console.error(`[Explorer] ${title}:`, error);
  toast.error(title, { description: errorText(error), duration: LONG_TOAST_MS });
}

const rescan = () => useExplorerScan.getState().rescan();
const refetchDocuments = () => useDocumentsStore.getState().fetchDocuments();

const rootPaths = () => useWorkspaceRootsStore.getState().roots.map((root) => root.path);
const rootOf = (path: string) => findOwningRoot(path, rootPaths());
const rootIndexing = (root: string | null) => useWorkspaceRootsStore.getState().roots.find((item) => item.path === root)?.indexing === true;

/** The open tabs that are `path` or lie below it. */
function openTabsUnder(path: string): string[] {
  return useOpenFilesStore.getState().openFiles.filter((tab) => !tab.includes('://') && isPathUnderRoot(tab, path));
}

/** The open tabs of files outside every root (drafts, settings and the manual are not files). */
function openFilesOutsideRoots(roots: readonly string[]): Set<string> {
  return new Set(useOpenFilesStore.getState().openFiles.filter((tab) => !tab.includes('://') && findOwningRoot(tab, roots) === null));
}

export interface DeletableItem {
  readonly path: string;
  readonly name: string;
  readonly type: 'file' | 'folder';
}

/** Forgets a draft: its tab, its entry, its snapshot; no file is touched. */
async function discardDraft(path: string): Promise<void> {
  const tabs = useOpenFilesStore.getState();
  const wasSelected = useDocumentsStore.getState().selectedPath === path;
  if (tabs.openFiles.includes(path)) {
    cleanUpClosedTab(path);
    const next = useOpenFilesStore.getState().closeFile(path);
    if (wasSelected) useDocumentsStore.getState().selectDocument(next);
  }
  useOpenFilesStore.getState().forgetClosed(path);
  useVirtualDocumentsStore.getState().removeEntry(path);
  await draftSnapshots.delete(path).catch(() => undefined);
}

/**
 * Deletes after a confirmation: a draft is discarded; a file or folder goes to the trash. When an
 * open tab under the path has unsaved changes, the question says that they will be lost.
 */
export async function deleteItem(item: DeletableItem): Promise<void> {
  if (isVirtualPath(item.path)) {
    const ok = await confirm({ title: `Discard "${item.name}"?`, message: 'This draft was never saved. Its text will be gone.', confirmLabel: 'Discard', destructive: true });
    if (ok) await discardDraft(item.path);
    return;
  }
  const dirty = openTabsUnder(item.path).filter((tab) => useTabSnapshotsStore.getState().getSnapshot(tab)?.isDirty === true);
  const lossNote = dirty.length === 0 ? '' : dirty.length === 1 && dirty[0] === item.path ? ' Its unsaved changes will be lost.' : ' Unsaved changes in open tabs will be lost.';
  const ok =
    item.type === 'folder'
      ? await confirm({ title: `Delete folder "${item.name}"?`, message: `This will delete all files inside.${lossNote}`, confirmLabel: 'Delete', destructive: true })
      : await confirm({ title: `Delete "${item.name}"?`, message: `Move to trash?${lossNote}`, confirmLabel: 'Delete', destructive: true });
  if (!ok) return;
  try {
    await moveToTrash(item.path);
  } catch (error) {
    failure('Failed to delete', error);
    return;
  }
  for (const tab of openTabsUnder(item.path)) {
    invalidateDocumentIdCache(tab);
    closeTab(tab);
  }
  invalidateDocumentIdCache(item.path);
  if (useExplorerUi.getState().selectedPath === item.path) useExplorerUi.getState().select(null);
  await refetchDocuments();
  await rescan();
}

/** The rename dialog of a file in the tree; the new name stays in the same folder. */
export async function renameItem(path: string): Promise<void> {
  const target = await askRenameTarget(path);
  if (target === null) return;
  try {
    await renameFile(path, target);
  } catch (error) {
    failure('Failed to rename', error);
    return;
  }
  syncPathChange(path, target);
  useExplorerUi.getState().followPath(path, target);
  useExplorerUi.getState().select(target);
  await refetchDocuments();
  await rescan();
}

/** A new folder inside `parent` (a root or a folder of one). */
export async function newFolder(parent: string): Promise<void> {
  const typed = await prompt({ title: 'New Folder', placeholder: 'Folder name', confirmLabel: 'Create' });
  if (typed === null) return;
  const name = cleanFolderName(typed);
  if (name === '') return;
  const root = rootOf(parent);
  if (root === null) {
    toast.error('Choose a folder inside a workspace root first');
    return;
  }
  const base = pathRelativeToRoot(parent, root);
  try {
    await createFolder(root, base === '' ? name : `${base}/${name}`);
  } catch (error) {
    console.error('[Explorer] Failed to create folder:', error);
    toast.error('Failed to create folder', { description: errorText(error) });
    return;
  }
  if (parent !== root) useExplorerStateStore.getState().expandFolder(parent);
  await rescan();
}

export async function revealItem(path: string): Promise<void> {
  try {
    await revealInFinder(path);
  } catch (error) {
    failure(REVEAL_FAILED_TEXT, error);
  }
}

export async function copyPath(path: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(path);
  } catch (error) {
    console.error('Failed to copy path:', error);
  }
}

/** The folder dialog; the chosen folder becomes a root whose section opens (the other roots' close). */
export async function addFolder(): Promise<void> {
  try {
    const answer = await system.pickWorkspaceRoot();
    if (answer === null || answer === undefined) return;
    if (typeof answer.warning === 'string' && answer.warning !== '') toast.warning(answer.warning);
    const added = typeof answer.path === 'string' ? answer.path : typeof answer.root?.path === 'string' ? answer.root.path : null;
    await rescan();
    if (added !== null) useExplorerUi.getState().focusRootSection(added);
  } catch (error) {
    failure('Failed to add folder', error);
  }
}

export async function removeRoot(root: string): Promise<void> {
  const name = rootName(root);
  const ok = await confirm({ title: `Remove "${name}" from workspace?`, message: 'Files will not be deleted from disk.', confirmLabel: 'Remove', destructive: true });
  if (!ok) return;
  const outsideBefore = openFilesOutsideRoots(rootPaths());
  try {
    await system.removeWorkspaceRoot(root);
  } catch (error) {
    console.error('[Explorer] Failed to remove folder:', error);
    toast.error(`Failed to remove folder: ${errorText(error)}`);
    return;
  }
  await rescan();
  await refetchDocuments();
  toast.success(`Removed "${name}" from workspace`);
  const newlyOutside = [...openFilesOutsideRoots(rootPaths())].filter((tab) => !outsideBefore.has(tab)).length;
  if (newlyOutside > 0) toast.info(outsideWorkspaceMessage(newlyOutside));
}

export async function toggleRootIndexing(root: string, enabled: boolean): Promise<void> {
  const ui = useExplorerUi.getState();
  if (ui.busyRoots.has(root)) return;
  if (enabled) {
    const ok = await confirm({
      title: 'Disable Indexing',
      message: createElement(
        Fragment,
        null,
        'Disable semantic search for ',
        createElement('strong', null, rootName(root)),
        '? This deletes all embeddings for this folder. Re-enabling later will re-index every file from scratch.',
      ),
      confirmLabel: 'Disable',
      destructive: true,
    });
    if (!ok) return;
  }
  ui.setRootBusy(root, true);
  try {
    await system.toggleRootIndexing(root);
    await rescan();
    await refetchDocuments();
  } catch (error) {
    console.error('[Explorer] Failed to toggle indexing:', error);
    toast.error(`Failed to toggle indexing: ${errorText(error)}`);
  } finally {
    useExplorerUi.getState().setRootBusy(root, false);
  }
}

export async function reorderRoots(paths: string[]): Promise<void> {
  try {
    await system.reorderWorkspaceRoots(paths);
  } catch (error) {
    console.error('[Explorer] Failed to reorder folders:', error);
    toast.error('Failed to reorder folders', { description: errorText(error) });
  }
  await rescan();
}

/** Index ids of the documents a move touched: the moved file, or every indexed document under the moved folder. */
function movedDocumentIds(item: MoveItem, newPath: string): string[] {
  const rows = useDocumentsStore.getState().documents;
  return rows.filter((row) => (item.type === 'file' ? row.filePath === newPath : isPathUnderRoot(row.filePath, newPath))).map((row) => row.id);
}

/** Moves a file or folder into `target`, asking first when it changes roots. Answers whether it moved. */
export async function moveItem(item: MoveItem, target: string): Promise<boolean> {
  if (!isValidMove(item, target)) return false;
  const fromRoot = rootOf(item.path);
  const toRoot = rootOf(target);
  if (toRoot === null) return false;
  const indexingDiffers = fromRoot !== toRoot && rootIndexing(fromRoot) !== rootIndexing(toRoot);
  const indexingOn = useExplorerScan.getState().indexingEnabled;
  if (fromRoot !== toRoot) {
    const note = indexingOn && indexingDiffers ? (rootIndexing(toRoot) ? ' This file will be indexed for semantic search.' : ' This file will no longer be indexed for semantic search.') : '';
    const ok = await confirm({
      title: 'Move Between Roots',
      message: createElement(
        Fragment,
        null,
        'Move ',
        createElement('strong', null, lastSegment(item.path)),
        ' from ',
        createElement('strong', null, fromRoot === null ? '' : rootName(fromRoot)),
        ' to ',
        createElement('strong', null, rootName(toRoot)),
        `?${note}`,
      ),
      confirmLabel: 'Move',
    });
    if (!ok) return false;
  }
  const destination = movedPath(item, target);
  try {
    if (item.type === 'folder') await moveFolder(item.path, destination);
    else await moveFile(item.path, destination);
  } catch (error) {
    failure('Failed to move', error);
    return false;
  }
  const selected = useExplorerUi.getState().selectedPath;
  if (item.type === 'folder') {
    for (const tab of openTabsUnder(item.path)) syncPathChange(tab, pathAfterMove(tab, item.path, destination));
    useExplorerStateStore.getState().moveFolderStates(item.path, destination);
  } else {
    syncPathChange(item.path, destination);
    useExplorerUi.getState().followPath(item.path, destination);
  }
  if (selected !== null) {
    const followed = pathAfterMove(selected, item.path, destination);
    if (followed !== selected) useExplorerUi.getState().select(followed);
  }
  useExplorerStateStore.getState().expandFolders([...ancestorFolders(destination, toRoot), ...(target === toRoot ? [] : [target])]);
  await rescan();
  await refetchDocuments();
  if (indexingDiffers) {
    const ids = movedDocumentIds(item, destination);
    for (const id of ids) {
      const done = rootIndexing(toRoot) ? commands.index_document({ documentId: id }) : commands.clear_document_index({ documentId: id });
      await done.catch((error: unknown) => console.warn('[Explorer] index follow-up after move failed:', error));
    }
  }
  return true;
}

// Closing tabs. Before a path leaves the tab list its tab state is cleaned up: a draft keeps its
// current text in its entry (so reopening the tab restores it) and its back-end snapshot is marked
// closed; the tab snapshot and undo history are dropped; the back end forgets any session-only data
// of the path, and so does the id cache.

import { documents, draftSnapshots } from '../ipc/api';
import { isVirtualPath } from '../files/fileKinds';
import { useDocumentsStore } from '../stores/documentsStore';
import { draftAutosave, saveDraftSnapshot } from './draftAutosave';
import { useCurrentDocumentStore } from '../stores/currentDocumentStore';
import { invalidateDocumentIdCache } from './documentIds';
import { SETTINGS_PATH, useOpenFilesStore } from '../stores/openFilesStore';
import { useTabSnapshotsStore } from '../stores/tabSnapshotsStore';
import { useVirtualDocumentsStore } from '../stores/virtualDocumentsStore';

export type ClosedTabHook = (path: string) => void;

const closeHooks = new Set<ClosedTabHook>();

/** Registers work that runs when a tab closes (a chat request of the document is cancelled, for instance). */
export function onTabClosed(hook: ClosedTabHook): () => void {
  closeHooks.add(hook);
  return () => closeHooks.delete(hook);
}

/** The clean-up of one path, done before it leaves the tab list. */
export function cleanUpClosedTab(path: string): void {
  for (const hook of [...closeHooks]) {
    try {
      hook(path);
    } catch (error) {
      console.warn('[tabs] close hook failed:', error);
    }
  }
  const snapshots = useTabSnapshotsStore.getState();
  if (isVirtualPath(path)) {
    const drafts = useVirtualDocumentsStore.getState();
    if (drafts.getEntry(path) !== undefined) {
      const current = useCurrentDocumentStore.getState();
      const text =
        current.filePath === path && current.loaded
          ? current.content
          : snapshots.getSnapshot(path)?.content ?? drafts.getEntry(path)?.initialContent ?? '';
      drafts.setInitialContent(path, text);
    }
    draftAutosave.cancel(path);
    void draftSnapshots.markClosed(path).catch(() => undefined);
  }
  snapshots.clearSnapshot(path);
  snapshots.clearHistory(path);
  if (path !== SETTINGS_PATH && !path.startsWith('docs://')) {
    void documents.discardEphemeral(path).catch(() => undefined);
    invalidateDocumentIdCache(path);
  }
}

/** Closes one tab and selects the tab the close chooses when it was the selected one. */
export function closeTab(path: string): void {
  cleanUpClosedTab(path);
  const next = useOpenFilesStore.getState().closeFile(path);
  const documentsStore = useDocumentsStore.getState();
  if (documentsStore.selectedPath === path) documentsStore.selectDocument(next);
}

function closeMany(removed: readonly string[], apply: () => void, pivot: string | null): void {
  for (const path of removed) cleanUpClosedTab(path);
  apply();
  const documentsStore = useDocumentsStore.getState();
  if (documentsStore.selectedPath !== null && removed.includes(documentsStore.selectedPath)) documentsStore.selectDocument(pivot);
}

export function closeOtherTabs(path: string): void {
  const removed = useOpenFilesStore.getState().openFiles.filter((item) => item !== path);
  closeMany(removed, () => useOpenFilesStore.getState().closeOthers(path), path);
}

export function closeTabsAbove(index: number): void {
  const tabs = useOpenFilesStore.getState().openFiles;
  if (index <= 0) return;
  closeMany(tabs.slice(0, index), () => useOpenFilesStore.getState().closeAbove(index), tabs[index] ?? null);
}

export function closeTabsBelow(index: number): void {
  const tabs = useOpenFilesStore.getState().openFiles;
  if (index >= tabs.length - 1) return;
  closeMany(tabs.slice(index + 1), () => useOpenFilesStore.getState().closeBelow(index), tabs[index] ?? null);
}

export function closeAllTabs(): void {
  const tabs = useOpenFilesStore.getState().openFiles;
  closeMany(tabs, () => useOpenFilesStore.getState().closeAllFiles(), null);
  useDocumentsStore.getState().selectDocument(null);
}

/** Opens `path` as the preview tab; a dirty preview is kept as a normal tab, a replaced one closed. */
export function openAsPreview(path: string): void {
  const tabs = useOpenFilesStore.getState();
  const preview = tabs.previewPath;
  if (preview !== null && useTabSnapshotsStore.getState().getSnapshot(preview)?.isDirty === true) tabs.promoteIfPreview(preview);
  const replaced = useOpenFilesStore.getState().openPreview(path);
  if (replaced !== null) cleanUpClosedTab(replaced);
  useDocumentsStore.getState().selectDocument(path);
}

/** Reopens the most recently closed tab (a draft comes back dirty) and selects it. */
export function reopenClosedTab(): string | null {
  const path = useOpenFilesStore.getState().reopenLastClosed();
  if (path === null) return null;
  useOpenFilesStore.getState().openFile(path);
  if (isVirtualPath(path)) {
    useTabSnapshotsStore.getState().setDirty(path, true);
    // The back end's snapshot was marked closed with the tab; writing it again opens it again.
    const text = useVirtualDocumentsStore.getState().getEntry(path)?.initialContent ?? '';
    void saveDraftSnapshot(path, text);
  }
  useDocumentsStore.getState().selectDocument(path);
  return path;
}

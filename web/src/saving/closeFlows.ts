// Closing a tab or the window while text is unsaved.

import { toast } from 'sonner';
import { errorText } from '../ipc/answer';
import { destroyWindow } from '../ipc/shell';
import { isVirtualPath } from '../files/fileKinds';
import { useDocumentsStore } from '../stores/documentsStore';
import { useTabSnapshotsStore } from '../stores/tabSnapshotsStore';
import { tabLabel, closeTab } from '../documents/api';
import { getActiveEditor } from '../stores/activeEditor';
import { saveFromSnapshot } from './saveFromSnapshot';
import { saveDraftAsFile } from './saveFlows';
import { askUnsavedChanges, unsavedName } from './unsavedChangesStore';

/** Saves a dirty tab that is not a draft: the active one through its editor, another from its snapshot. */
export async function saveDirtyTab(path: string): Promise<void> {
  const active = useDocumentsStore.getState().selectedPath === path ? getActiveEditor(path) : null;
  if (active !== null) {
    await active.save();
    return;
  }
  const snapshot = useTabSnapshotsStore.getState().getSnapshot(path);
  if (snapshot === undefined || snapshot.content === null) {
    // The tab's text was never captured, so there is nothing that could be written in its place.
    throw new Error('The changes of this tab could not be read.');
  }
  await saveFromSnapshot(path, snapshot.content, snapshot.savedBody);
  // The written text is the tab's new base: its next save compares the disk with it.
  const snapshots = useTabSnapshotsStore.getState();
  const now = snapshots.getSnapshot(path);
  if (now?.content === snapshot.content) snapshots.saveSnapshot(path, { ...now, isDirty: false, savedBody: snapshot.content });
}

/**
 * The close request of one tab: a clean tab closes at once; a dirty one asks Save, Don't Save or
 * Cancel. A tab whose save fails stays open. Answers whether the tab closed.
 */
export async function requestCloseTab(path: string): Promise<boolean> {
  const snapshot = useTabSnapshotsStore.getState().getSnapshot(path);
  if (snapshot?.isDirty !== true) {
    closeTab(path);
    return true;
  }
  const label = tabLabel(path);
  const answer = await askUnsavedChanges(label);
  if (answer === 'cancel') return false;
  if (answer === 'save' && isVirtualPath(path)) {
    // A draft is saved as a file; the tab then holds that file, which is what closes.
    const saved = await saveDraftAsFile(path);
    if (saved === null) return false;
    closeTab(saved);
    return true;
  }
  if (answer === 'save') {
    const active = useDocumentsStore.getState().selectedPath === path ? getActiveEditor(path) : null;
    try {
      await saveDirtyTab(path);
    } catch (error) {
      if (active !== null) {
        console.error('[useTabCloseFlow] Failed to save active tab:', error);
      } else {
        console.error('[useTabCloseFlow] Failed to save before close:', error);
        toast.error(`"${label}" was not saved, so it stays open.`, { description: errorText(error) });
      }
      return false;
    }
  }
  closeTab(path);
  return true;
}

/** The toast of a close that left files unsaved. */
export function notSavedMessage(count: number): string {
  return count === 1 ? 'One file was not saved, so Ostrel stays open.' : `${count} files were not saved, so Ostrel stays open.`;
}

/**
 * Saves every dirty path that is not a draft (drafts live on as draft snapshots); answers how many
 * could not be saved. A dirty tab whose text is empty is saved like any other.
 */
export async function saveDirtyPathsForClose(paths: readonly string[]): Promise<number> {
  let failures = 0;
  for (const path of paths) {
    if (isVirtualPath(path)) continue;
    try {
      await saveDirtyTab(path);
    } catch (error) {
      console.error(`[App] Failed to save ${path}:`, error);
      failures += 1;
    }
  }
  return failures;
}

/** The unsaved-changes handler of the window close guard. */
export async function handleWindowCloseWithUnsaved(paths: readonly string[]): Promise<void> {
  const answer = await askUnsavedChanges(unsavedName(paths.map(tabLabel)));
  if (answer === 'cancel') return;
  if (answer === 'save') {
    const failures = await saveDirtyPathsForClose(paths);
    if (failures > 0) {
      toast.error(notSavedMessage(failures), { description: 'To keep your changes, use Save As.' });
      return;
    }
  }
  await destroyWindow();
}

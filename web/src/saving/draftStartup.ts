// Drafts at start-up: the open draft snapshots become draft tabs with unsaved changes, the tab list
// is reconciled with them, and then the last active tab is restored.

import { draftSnapshots } from '../ipc/api';
import { isVirtualPath } from '../files/fileKinds';
import { useOpenFilesStore } from '../documents/openFilesStore';
import { useReadingPositionsStore } from '../documents/readingPositionsStore';
import { useTabSnapshotsStore } from '../documents/tabSnapshotsStore';
import { useVirtualDocumentsStore, type DraftSnapshotRecord } from '../documents/virtualDocumentsStore';
import { draftAutosave } from './draftAutosave';
import { restoreLastSession } from './sessionRestore';

/** Makes the listed snapshots the page's drafts; answers their paths. */
export function hydrateDrafts(snapshots: readonly DraftSnapshotRecord[]): string[] {
  const paths = useVirtualDocumentsStore.getState().hydrateFromSnapshots(snapshots);
  useOpenFilesStore.getState().reconcileVirtual(paths);
  for (const path of paths) useTabSnapshotsStore.getState().setDirty(path, true);
  const positions = useReadingPositionsStore.getState();
  for (const path of Object.keys(positions.positions)) {
    if (isVirtualPath(path) && !paths.includes(path)) positions.remove(path);
  }
  return paths;
}

/** The start-up step: starts the autosave, hydrates the drafts, then restores the session. */
export async function startDraftsAndRestore(): Promise<() => void> {
  const stop = draftAutosave.start();
  try {
    const listed = await draftSnapshots.list();
    hydrateDrafts(Array.isArray(listed) ? (listed as unknown as DraftSnapshotRecord[]) : []);
  } catch (error) {
    console.warn('[App] draft snapshot hydration failed:', error);
  }
  try {
    await restoreLastSession();
  } catch (error) {
    console.warn('[App] session restore failed (non-fatal):', error);
  }
  return stop;
}

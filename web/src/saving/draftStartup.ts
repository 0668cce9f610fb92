// Drafts at start-up: the open draft snapshots become draft tabs with unsaved changes, the tab list
// is reconciled with them, and then the last active tab is restored.

import { draftSnapshots } from '../ipc/api';
import { isVirtualPath } from '../files/fileKinds';
import { useOpenFilesStore } from '../stores/openFilesStore';
import { useReadingPositionsStore } from '../stores/readingPositionsStore';
import { useTabSnapshotsStore } from '../stores/tabSnapshotsStore';
import { useVirtualDocumentsStore, type DraftSnapshotRecord } from '../stores/virtualDocumentsStore';
import { draftAutosave } from '../documents/api';
import { restoreLastSession } from './sessionRestore';

/** Makes the listed snapshots the page's drafts; answers their paths. */
export function hydrateDrafts(snapshots: readonly DraftSnapshotRecord[]): string[] {
  // Drafts made on this page before the list arrived have entries but no snapshot yet: they stay.
  const before = useVirtualDocumentsStore.getState();
  const madeHere = useOpenFilesStore
    .getState()
    .openFiles.filter((path) => isVirtualPath(path) && before.getEntry(path) !== undefined);
  const paths = before.hydrateFromSnapshots(snapshots);
  const kept = [...paths, ...madeHere.filter((path) => !paths.includes(path))];
  useOpenFilesStore.getState().reconcileVirtual(kept);
  for (const path of paths) useTabSnapshotsStore.getState().setDirty(path, true);
  const positions = useReadingPositionsStore.getState();
  for (const path of Object.keys(positions.positions)) {
    if (isVirtualPath(path) && !kept.includes(path)) positions.remove(path);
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

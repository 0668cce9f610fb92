// The close actions of the Explorer's Open Files rows. Tabs with unsaved changes go through the tab
// close flow one by one (Save, Don't Save or Cancel), so closing many tabs never drops unsaved text
// silently; a Cancel stops the whole action. The clean tabs then close together, and the selection
// moves to a remaining tab when the selected one was closed.

import { requestCloseTab } from '../saving/api';
import { useTabSnapshotsStore } from '../stores/tabSnapshotsStore';
import { useOpenFilesStore } from '../stores/openFilesStore';
import { closeAllTabs, closeOtherTabs, closeTabsAbove, closeTabsBelow } from '../documents/api';

/** Asks about each dirty tab of `paths`; answers false when the user cancelled. */
async function settleDirty(paths: readonly string[]): Promise<boolean> {
  for (const path of paths) {
    if (useTabSnapshotsStore.getState().getSnapshot(path)?.isDirty !== true) continue;
    if (!(await requestCloseTab(path))) return false;
  }
  return true;
}

export async function closeOthers(path: string): Promise<void> {
  if (!(await settleDirty(useOpenFilesStore.getState().openFiles.filter((tab) => tab !== path)))) return;
  closeOtherTabs(path);
}

export async function closeAbove(path: string): Promise<void> {
  const tabs = useOpenFilesStore.getState().openFiles;
  const index = tabs.indexOf(path);
  if (index <= 0 || !(await settleDirty(tabs.slice(0, index)))) return;
  closeTabsAbove(useOpenFilesStore.getState().openFiles.indexOf(path));
}

export async function closeBelow(path: string): Promise<void> {
  const tabs = useOpenFilesStore.getState().openFiles;
  const index = tabs.indexOf(path);
  if (index === -1 || index >= tabs.length - 1 || !(await settleDirty(tabs.slice(index + 1)))) return;
  closeTabsBelow(useOpenFilesStore.getState().openFiles.indexOf(path));
}

export async function closeAll(): Promise<void> {
  if (!(await settleDirty(useOpenFilesStore.getState().openFiles))) return;
  closeAllTabs();
}

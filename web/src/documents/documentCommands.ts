// The document commands of the window: new, save, save as, close and reopen tabs, rename. The key
// bindings, the top bar and the menus all run these.

import { toast } from 'sonner';
import { errorText } from '../ipc/answer';
import { renameFile } from '../ipc/files';
import { requestWindowClose } from '../ipc/shell';
import { prompt } from '../stores/dialogStore';
import { buildRenameTarget, getFileLabel, renameNameError } from '../files/pathHelpers';
import { useDocumentsStore } from '../stores/documentsStore';
import { useVirtualDocumentsStore } from '../stores/virtualDocumentsStore';
import { useOpenFilesStore } from '../stores/openFilesStore';
import { syncPathChange } from './documentIds';
import { reopenClosedTab } from './tabClose';
import { saveActiveTab, saveAsCopy } from '../saving/saveFlows';
import { requestCloseTab } from '../saving/closeFlows';

/** A new draft in `folder` (none by default), opened and selected. */
export function newDocument(folder = ''): string {
  const path = useVirtualDocumentsStore.getState().createVirtual(folder);
  useOpenFilesStore.getState().openFile(path);
  useDocumentsStore.getState().selectDocument(path);
  return path;
}

export function saveActive(): void {
  saveActiveTab().catch((error: unknown) => console.error('Failed to save document:', error));
}

export function saveActiveAs(): void {
  const path = useDocumentsStore.getState().selectedPath;
  if (path === null) return;
  saveAsCopy(path).catch((error: unknown) => console.error('[AppLayout] Save As failed:', error));
}

/** The tab close flow for the active tab; with no tab, the window's close (through its guard). */
export function closeActiveTab(): void {
  const path = useDocumentsStore.getState().selectedPath;
  if (path === null) {
    requestWindowClose().catch((error: unknown) => console.warn('[App] window close failed:', error));
    return;
  }
  void requestCloseTab(path);
}

export function reopenClosed(): void {
  reopenClosedTab();
}

/**
 * Asks for a new name of the file at `path` in the rename dialog; answers the renamed path in the
 * same folder, or null when the user cancelled or kept the name.
 */
export async function askRenameTarget(path: string): Promise<string | null> {
  const current = getFileLabel(path);
  const name = await prompt({ title: 'Rename', placeholder: 'New name', defaultValue: current, confirmLabel: 'Rename', validate: renameNameError });
  if (name === null || name.trim() === '' || name.trim() === current || renameNameError(name) !== null) return null;
  const target = buildRenameTarget(path, name);
  return target === path ? null : target;
}

/** The rename dialog of a file: a new name in the same folder. */
export async function renameFlow(path: string): Promise<void> {
  const target = await askRenameTarget(path);
  if (target === null) return;
  try {
    await renameFile(path, target);
    syncPathChange(path, target);
    await useDocumentsStore.getState().fetchDocuments();
  } catch (error) {
    toast.error('Failed to rename', { description: errorText(error) });
  }
}

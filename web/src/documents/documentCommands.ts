// The document commands of the window: new, reopen a closed tab, rename. The key bindings, the top
// bar and the menus all run these; save, save as and close are saving/saveCommands.ts.

import { toast } from 'sonner';
import { errorText } from '../ipc/answer';
import { renameFile } from '../ipc/files';
import { prompt } from '../stores/dialogStore';
import { buildRenameTarget, getFileLabel, renameNameError } from '../files/pathHelpers';
import { useDocumentsStore } from '../stores/documentsStore';
import { useVirtualDocumentsStore } from '../stores/virtualDocumentsStore';
import { useOpenFilesStore } from '../stores/openFilesStore';
import { syncPathChange } from './documentIds';
import { reopenClosedTab } from './tabClose';

/** A new draft in `folder` (none by default), opened and selected. */
export function newDocument(folder = ''): string {
  const path = useVirtualDocumentsStore.getState().createVirtual(folder);
  useOpenFilesStore.getState().openFile(path);
  useDocumentsStore.getState().selectDocument(path);
  return path;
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

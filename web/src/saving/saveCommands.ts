// The window's save, save as and close commands: the key bindings, the top bar and the menus run
// these. Closing a tab goes through the unsaved-changes flow.

import { requestWindowClose } from '../ipc/shell';
import { useDocumentsStore } from '../stores/documentsStore';
import { saveActiveTab, saveAsCopy } from './saveFlows';
import { requestCloseTab } from './closeFlows';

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

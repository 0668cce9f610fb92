// The centre when no tab is selected: open a folder or a file.

import { toast } from 'sonner';
import { Icon } from '../components/Icon';
import { errorText } from '../ipc/answer';
import { system } from '../ipc/api';
import { useWorkspaceRootsStore } from '../stores/workspaceRootsStore';
import { openDocumentFlow } from './openDocument';
import styles from './App.module.css';

/** Adds a folder through the native folder dialog and tells the page a root was added. */
export async function openFolderFlow(): Promise<void> {
  try {
    const answer = await system.pickWorkspaceRoot();
    if (answer === null || answer === undefined) return;
    if (typeof answer.warning === 'string' && answer.warning !== '') toast.warning(answer.warning);
    const newRoot = typeof answer.path === 'string' ? answer.path : typeof answer.root?.path === 'string' ? answer.root.path : null;
    await useWorkspaceRootsStore.getState().refreshRoots().catch(() => undefined);
    window.dispatchEvent(new CustomEvent('ostrel:workspace-changed', { detail: { newRoot } }));
  } catch (error) {
    toast.error(`Failed to add folder: ${errorText(error)}`);
  }
}

export function EmptyState() {
  return (
    <div className={styles.emptyState} data-testid="empty-state">
      <h1 className={styles.emptyTitle}>Ostrel</h1>
      <div className={styles.emptyActions}>
        <button type="button" className={styles.button} onClick={() => void openFolderFlow()}>
          <Icon name="folder-open" size={16} tint />
          Open Folder…
        </button>
        <button
          type="button"
          className={styles.button}
          onClick={() =>
            void openDocumentFlow().catch((error: unknown) => toast.error(`Failed to open file: ${errorText(error)}`))
          }
        >
          <Icon name="file" size={16} tint />
          Open File…
        </button>
      </div>
    </div>
  );
}

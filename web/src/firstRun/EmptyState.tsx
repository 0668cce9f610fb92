// Adding a workspace folder from the application root (the welcome screen and the window commands).

import { toast } from 'sonner';
import { errorText } from '../ipc/answer';
import { system } from '../ipc/api';
import { useWorkspaceRootsStore } from '../stores/workspaceRootsStore';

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

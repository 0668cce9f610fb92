// Keeping the document index in step with the disk: once after the first document list, and again on
// window focus at most every 30 seconds (the first focus always does).

import { useDocumentsStore } from '../stores/documentsStore';

export const FOCUS_SYNC_INTERVAL_MS = 30_000;

/** A gate that opens on the first call and then at most once per `intervalMs`. */
export function focusThrottle(intervalMs: number, now: () => number = Date.now): () => boolean {
  let last: number | null = null;
  return () => {
    const time = now();
    if (last !== null && time - last < intervalMs) return false;
    last = time;
    return true;
  };
}

/** The start-up step: the document list, then a synchronisation; answers the focus listener's removal. */
export async function startWorkspaceSync(now: () => number = Date.now): Promise<() => void> {
  const due = focusThrottle(FOCUS_SYNC_INTERVAL_MS, now);
  const onFocus = () => {
    if (due()) void useDocumentsStore.getState().syncWithFilesystem().catch(() => undefined);
  };
  window.addEventListener('focus', onFocus);
  const stop = () => window.removeEventListener('focus', onFocus);
  await useDocumentsStore.getState().fetchDocuments();
  try {
    await useDocumentsStore.getState().syncWithFilesystem();
  } catch (error) {
    console.warn('[App] Filesystem sync failed (non-fatal):', error);
  }
  return stop;
}

// Reopening the last active tab at start-up without risking a crash loop. Before the tab is opened
// the back end writes a restore marker, and removes it once the page has stayed healthy for 15 s
// (or is hidden earlier). A start that finds the marker still there (the previous one crashed while
// opening the tab) opens nothing and says so.

import { toast } from 'sonner';
import { sessionRestore } from '../ipc/api';
import { fileExists } from '../ipc/files';
import { isVirtualPath } from '../files/fileKinds';
import { useDocumentsStore } from '../stores/documentsStore';
import { useOpenFilesStore } from '../stores/openFilesStore';
import { useVirtualDocumentsStore } from '../stores/virtualDocumentsStore';

export const RESTORE_HEALTHY_MS = 15_000;
export const RESTORE_SKIPPED_TOAST_ID = 'session-restore-skipped';
export const RESTORE_SKIPPED_TEXT = "Your last file wasn't reopened: the previous start didn't finish.";

let interrupted: Promise<boolean> | null = null;
let began = false;

function wasInterrupted(): Promise<boolean> {
  interrupted ??= sessionRestore.wasInterrupted().then(
    (answer) => answer === true,
    () => false,
  );
  return interrupted;
}

function reportHealthy(): void {
  void sessionRestore.end().catch(() => undefined);
}

function reportHealthyLater(delayMs: number): void {
  let done = false;
  const finish = () => {
    if (done) return;
    done = true;
    clearTimeout(timer);
    globalThis.removeEventListener?.('pagehide', finish);
    reportHealthy();
  };
  const timer = setTimeout(finish, delayMs);
  globalThis.addEventListener?.('pagehide', finish);
}

const nothingSelected = () => useDocumentsStore.getState().selectedPath === null;

/** Restores the last active tab; answers the path selected, or null. */
export async function restoreLastSession(delayMs: number = RESTORE_HEALTHY_MS): Promise<string | null> {
  if (await wasInterrupted()) {
    if (nothingSelected()) toast.warning(RESTORE_SKIPPED_TEXT, { id: RESTORE_SKIPPED_TOAST_ID });
    return null;
  }
  const tabs = useOpenFilesStore.getState();
  const candidate = tabs.lastActivePath;
  if (candidate === null || !tabs.openFiles.includes(candidate) || !nothingSelected()) return null;
  if (isVirtualPath(candidate)) {
    if (useVirtualDocumentsStore.getState().getEntry(candidate) === undefined) return null;
  } else if (!candidate.startsWith('docs://')) {
    const exists = await fileExists(candidate).catch(() => false);
    if (exists !== true || !nothingSelected()) return null;
  }
  if (began) return null;
  began = true;
  await sessionRestore.begin().catch(() => undefined);
  if (!nothingSelected()) {
    reportHealthy();
    return null;
  }
  useDocumentsStore.getState().selectDocument(candidate);
  reportHealthyLater(delayMs);
  return candidate;
}

/** Forgets the cached answer and the begun flag (tests). */
export function resetSessionRestore(): void {
  interrupted = null;
  began = false;
}

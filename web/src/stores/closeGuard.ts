// The window close guard. On a close request of the window: every registered flush runs and is
// awaited (drafts and editors write what they hold), then the unsaved paths are collected; with none
// the window closes, otherwise the close is held and the unsaved-changes handler decides. The browser
// bridge cannot hold a tab open, so there the flushes run as the page unloads (their writes sent so
// that they outlive the page) and the page asks the browser to warn while anything would be lost.

import { onCloseRequested } from '../ipc/shell';
import type { Unlisten } from '../ipc/events';

/** Why a flush runs: the window's close request, or the page unloading (writes must outlive it). */
export type FlushReason = 'close' | 'unload';

type Flush = (reason: FlushReason) => void | Promise<void>;

const flushes = new Set<Flush>();
let dirtyPathsSource: () => readonly string[] = () => [];
let unloadRiskSource: (() => readonly string[]) | null = null;
let unsavedChangesHandler: ((paths: readonly string[]) => Promise<void>) | null = null;

/** The most a close waits for the flushes, so a hung write cannot keep the window open. */
export const CLOSE_FLUSH_TIMEOUT_MS = 2_000;

/** Registers a flush to run on every close request; the answer removes it. */
export function registerCloseFlush(flush: Flush): Unlisten {
  flushes.add(flush);
  return () => flushes.delete(flush);
}

/** Where the guard reads the unsaved tab paths from (the tab snapshots). */
export function setDirtyPathsSource(source: () => readonly string[]): void {
  dirtyPathsSource = source;
}

/** The paths whose changes an unload would lose (by default every unsaved path). */
export function setUnloadRiskSource(source: (() => readonly string[]) | null): void {
  unloadRiskSource = source;
}

/** What runs when unsaved paths hold a close; it closes the window itself when it decides to. */
export function setUnsavedChangesHandler(handler: ((paths: readonly string[]) => Promise<void>) | null): void {
  unsavedChangesHandler = handler;
}

/** Runs every flush, each on its own; resolves when all ended or the time bound passed. */
export async function runCloseFlushes(reason: FlushReason = 'close'): Promise<void> {
  const runs = [...flushes].map(async (flush) => {
    try {
      await flush(reason);
    } catch (error) {
      console.error('[closeFlush] flush callback failed:', error);
    }
  });
  await Promise.race([Promise.all(runs), new Promise((resolve) => setTimeout(resolve, CLOSE_FLUSH_TIMEOUT_MS))]);
}

/** The paths with unsaved changes now. */
export function dirtyPaths(): readonly string[] {
  try {
    return dirtyPathsSource();
  } catch (error) {
    console.error('[App] reading unsaved tabs failed:', error);
    return [];
  }
}

/** Installs the guard for the page's life (both transports). */
export function installCloseGuard(): Unlisten {
  const stopWindow = onCloseRequested(async (request) => {
    await runCloseFlushes();
    const paths = dirtyPaths();
    if (paths.length === 0 || unsavedChangesHandler === null) return;
    request.preventDefault();
    await unsavedChangesHandler(paths);
  });
  const onBeforeUnload = (event: BeforeUnloadEvent) => {
    void runCloseFlushes('unload');
    let atRisk: readonly string[];
    try {
      atRisk = unloadRiskSource === null ? dirtyPaths() : unloadRiskSource();
    } catch {
      atRisk = dirtyPaths();
    }
    if (atRisk.length > 0) {
      event.preventDefault();
      event.returnValue = '';
    }
  };
  window.addEventListener('beforeunload', onBeforeUnload);
  return () => {
    stopWindow();
    window.removeEventListener('beforeunload', onBeforeUnload);
  };
}

// Saves that failed only because Ostrel could not be reached, or no longer knew this page, run again
// as soon as the page is connected again, each from its tab's text at that moment.

import { toast } from 'sonner';
import { ipcClient } from '../ipc/client';
import { isConnectionError } from '../ipc/transport';
import type { Unlisten } from '../ipc/events';
import { useTabSnapshotsStore } from '../stores/tabSnapshotsStore';
import { tabLabel } from '../documents/api';
import { saveDirtyTab } from './closeFlows';

const waiting = new Set<string>();

/** Remembers that `path` is to be saved once the page is connected again. */
export function saveWhenConnected(path: string): void {
  waiting.add(path);
}

/** The paths still waiting (tests). */
export function waitingSaves(): readonly string[] {
  return [...waiting];
}

async function saveWaiting(): Promise<void> {
  const paths = [...waiting];
  waiting.clear();
  for (const path of paths) {
    if (useTabSnapshotsStore.getState().getSnapshot(path)?.isDirty !== true) continue;
    try {
      await saveDirtyTab(path);
      toast.success(`Saved ${tabLabel(path)}`);
    } catch (error) {
      if (isConnectionError(error)) waiting.add(path);
      console.warn('[saveWhenConnected] save after reconnecting failed:', error);
    }
  }
}

/** Runs the waiting saves at every return of the connection (for the page's life). */
export function installSaveRetry(): Unlisten {
  return ipcClient().onConnectionChange((state) => {
    if (state === 'connected' && waiting.size > 0) void saveWaiting();
  });
}

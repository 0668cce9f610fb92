// The updater's work on the page: the check (from the start-up timer or "Check now"), the
// download with its progress, and install followed by restart. The shell's handle of the offered
// update is kept here, beside the store.

import { system } from '../ipc/api';
import { advanceProgress, NO_PROGRESS } from './downloadProgress';
import { useUpdaterStore, type DistributionChannel } from './updaterStore';
import * as shell from './updaterShell';

export const STARTUP_CHECK_DELAY_MS = 3000;

let heldHandle: shell.UpdateHandle | null = null;

export async function runUpdateCheck(now: () => number = Date.now): Promise<void> {
  const store = useUpdaterStore.getState();
  store.beginCheck();
  try {
    const handle = await shell.checkForUpdate();
    if (handle === null) {
      store.recordCheck('up-to-date', now());
      return;
    }
    // The same version already on its way keeps its handle: its download belongs to that one.
    const known = useUpdaterStore.getState();
    if (heldHandle !== null && known.available?.version === handle.version && known.variant !== 'available') {
      store.recordCheck('available', now());
      return;
    }
    heldHandle = handle;
    store.setAvailable({ version: handle.version, notes: handle.body ?? '' });
    store.recordCheck('available', now());
  } catch (error) {
    console.error('[updater] check failed:', error);
    store.recordCheck('failed', now());
  }
}

export async function downloadHeldUpdate(): Promise<void> {
  const store = useUpdaterStore.getState();
  if (heldHandle === null || store.variant !== 'available') return;
  store.startDownloading();
  let count = NO_PROGRESS;
  try {
    await shell.downloadUpdate(heldHandle, (event) => {
      count = advanceProgress(count, event);
      if (count.progress !== null) useUpdaterStore.getState().setProgress(count.progress);
    });
    useUpdaterStore.getState().markReady();
  } catch (error) {
    console.error('[updater] download failed:', error);
    useUpdaterStore.getState().setDownloadError(error);
  }
}

export async function installAndRestart(): Promise<void> {
  if (heldHandle === null || useUpdaterStore.getState().variant !== 'ready') return;
  try {
    await shell.installUpdate(heldHandle);
    await shell.restartProgram();
  } catch (error) {
    console.error('[updater] install/relaunch failed:', error);
    useUpdaterStore.getState().setInstallError(error);
  }
}

/** Asks the shell whether this build can update itself; a shell that cannot say counts as no. */
async function askCanUpdate(): Promise<boolean> {
  try {
    return (await shell.canUpdate()) === true;
  } catch (error) {
    console.error('[updater] could not learn whether this build can update itself:', error);
    return false;
  }
}

/**
 * Reads the distribution channel and, on "direct" in a build that can update itself, checks once
 * after a short wait when the setting allows it. The returned function cancels the wait.
 */
export function scheduleStartupCheck(checkAllowed: () => boolean): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let cancelled = false;
  void system.getDistributionChannel().then(
    (channel) => channel,
    () => 'direct',
  ).then(async (answer) => {
    const channel: DistributionChannel = answer === 'microsoft_store' ? 'microsoft_store' : 'direct';
    useUpdaterStore.getState().setChannel(channel);
    if (cancelled || channel !== 'direct') return;
    const canUpdate = await askCanUpdate();
    useUpdaterStore.getState().setCanUpdate(canUpdate);
    if (cancelled || !canUpdate) return;
    timer = setTimeout(() => {
      if (checkAllowed()) void runUpdateCheck();
    }, STARTUP_CHECK_DELAY_MS);
  });
  return () => {
    cancelled = true;
    if (timer !== null) clearTimeout(timer);
  };
}

/** Forgets the held update; for tests. */
export function resetHeldUpdate(): void {
  heldHandle = null;
}

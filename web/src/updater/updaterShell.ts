// The shell's update operations and the application's version, as the page calls them.

import { ipcClient } from '../ipc/client';

export const CHECK_TIMEOUT_MS = 60_000;
export const DOWNLOAD_EVENT = 'updater:download-progress';

/** What a check answers when a newer version is offered; `rid` names the update in the shell. */
export interface UpdateHandle {
  readonly rid: number;
  readonly version: string;
  readonly currentVersion: string;
  readonly date: string | null;
  readonly body: string | null;
}

export type DownloadEvent =
  | { readonly event: 'Started'; readonly data: { readonly contentLength?: number | null } }
  | { readonly event: 'Progress'; readonly data: { readonly chunkLength: number } }
  | { readonly event: 'Finished' };

export function appVersion(): Promise<string> {
  return ipcClient().invoke<string>('plugin:app|version', {});
}

/** Whether this build can update itself: one without an update key asks no host at all. */
export function canUpdate(): Promise<boolean> {
  return ipcClient().invoke<boolean>('plugin:updater|can_update', {});
}

export function checkForUpdate(): Promise<UpdateHandle | null> {
  return ipcClient().invoke<UpdateHandle | null>('plugin:updater|check', { timeout: CHECK_TIMEOUT_MS });
}

/** Downloads and verifies the update; `onEvent` receives its start, progress and end. */
export async function downloadUpdate(handle: UpdateHandle, onEvent: (event: DownloadEvent) => void): Promise<void> {
  const client = ipcClient();
  const unlisten = client.listen<DownloadEvent & { rid?: number }>(DOWNLOAD_EVENT, (payload) => {
    if (payload.rid === undefined || payload.rid === handle.rid) onEvent(payload);
  });
  try {
    await client.invoke('plugin:updater|download', { rid: handle.rid });
  } finally {
    unlisten();
  }
}

export function installUpdate(handle: UpdateHandle): Promise<void> {
  return ipcClient().invoke<void>('plugin:updater|install', { rid: handle.rid });
}

export function restartProgram(): Promise<void> {
  return ipcClient().invoke<void>('plugin:process|restart', {});
}

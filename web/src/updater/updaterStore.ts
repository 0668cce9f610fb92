// The updater's state for the page: the offered update, the download's progress and errors, the
// banner's dismissal and the last check. The shell's update handle is kept beside it, not in it.

import { create } from 'zustand';
import { installErrorMessage, installRetryHelps, updateErrorMessage } from './updateMessages';

export type UpdateVariant = 'available' | 'downloading' | 'ready';
/** "failed" is a check that could not ask the server: it is never shown as up to date. */
export type CheckStatus = 'idle' | 'checking' | 'available' | 'up-to-date' | 'failed';
export type DistributionChannel = 'direct' | 'microsoft_store';

export interface AvailableUpdate {
  readonly version: string;
  readonly notes: string;
}

export interface UpdaterState {
  available: AvailableUpdate | null;
  variant: UpdateVariant;
  progress: number | null;
  error: string | null;
  /** Whether trying again can help after `error` (a download's always can). */
  retryHelps: boolean;
  bannerDismissed: boolean;
  lastCheckedAt: number | null;
  lastCheckStatus: CheckStatus;
  channel: DistributionChannel;
  /** Whether this build can update itself; null until the shell has said. */
  canUpdate: boolean | null;
  setAvailable(update: AvailableUpdate): void;
  startDownloading(): void;
  setProgress(progress: number): void;
  markReady(): void;
  setDownloadError(error: unknown): void;
  setInstallError(error: unknown): void;
  dismissBanner(): void;
  beginCheck(): void;
  recordCheck(status: Exclude<CheckStatus, 'idle' | 'checking'>, at: number): void;
  setChannel(channel: DistributionChannel): void;
  setCanUpdate(canUpdate: boolean): void;
}

export const initialUpdaterState = {
  available: null,
  variant: 'available' as UpdateVariant,
  progress: null,
  error: null,
  retryHelps: true,
  bannerDismissed: false,
  lastCheckedAt: null,
  lastCheckStatus: 'idle' as CheckStatus,
  channel: 'direct' as DistributionChannel,
  canUpdate: null as boolean | null,
};

export const useUpdaterStore = create<UpdaterState>()((set) => ({
  ...initialUpdaterState,
  setAvailable: (update) => set({ available: update, variant: 'available', progress: null, error: null, retryHelps: true }),
  startDownloading: () => set({ variant: 'downloading', progress: 0, error: null, retryHelps: true }),
  setProgress: (progress) => set({ progress: Math.min(1, Math.max(0, progress)) }),
  markReady: () => set({ variant: 'ready', progress: 1, error: null, retryHelps: true }),
  setDownloadError: (error) => set({ variant: 'available', progress: null, error: updateErrorMessage(error), retryHelps: true }),
  setInstallError: (error) => {
    const message = installErrorMessage(error);
    set({ variant: 'ready', error: message, retryHelps: installRetryHelps(message) });
  },
  dismissBanner: () => set({ bannerDismissed: true }),
  beginCheck: () => set({ lastCheckStatus: 'checking' }),
  recordCheck: (status, at) => set({ lastCheckStatus: status, lastCheckedAt: at }),
  setChannel: (channel) => set({ channel }),
  setCanUpdate: (canUpdate) => set({ canUpdate }),
}));

/** The About section's status line. */
export function checkStatusText(state: Pick<UpdaterState, 'lastCheckStatus' | 'available'>): string {
  switch (state.lastCheckStatus) {
    case 'checking':
      return 'Checking…';
    case 'available':
      return `Update available (v${state.available?.version ?? ''})`;
    case 'up-to-date':
      return "You're up to date";
    case 'failed':
      return 'Check failed';
    default:
      return 'Not checked yet';
  }
}

// What the offer of a known update reads and which step it offers next, for the banner and for
// the About section alike: About keeps offering the update after the banner was closed.

import { downloadHeldUpdate, installAndRestart } from './updateActions';
import type { UpdaterState } from './updaterStore';

export interface UpdateOfferView {
  readonly message: string;
  readonly action: { readonly label: string; readonly run: () => void } | null;
}

/** The banner's words while downloading: the percent, or "…" without a share. */
export function downloadingText(version: string, progress: number | null): string {
  return `Downloading ${version} · ${progress === null ? '…' : `${Math.round(progress * 100)}%`}`;
}

/** The offer; after an install that cannot succeed by trying again, no step at all. */
export function updateOfferView(state: Pick<UpdaterState, 'variant' | 'progress' | 'error' | 'retryHelps'>, version: string): UpdateOfferView {
  if (state.variant === 'downloading') return { message: downloadingText(version, state.progress), action: null };
  if (state.variant === 'ready') {
    if (state.error !== null && !state.retryHelps) return { message: `Install failed: ${state.error}`, action: null };
    return {
      message: state.error === null ? `Version ${version} ready` : `Install failed: ${state.error}`,
      action: { label: state.error === null ? 'Restart' : 'Retry', run: () => void installAndRestart() },
    };
  }
  return {
    message: state.error === null ? `New version ${version}` : `Update failed: ${state.error}`,
    action: { label: state.error === null ? 'Download' : 'Retry', run: () => void downloadHeldUpdate() },
  };
}

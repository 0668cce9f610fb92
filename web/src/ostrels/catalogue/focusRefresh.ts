// The catalogue follows the recipe files while the page runs: each time the window gains focus the
// store refreshes, at most once per interval; a focus inside the interval leaves one refresh for
// its end.

import { useOstrelsUiStore } from './ostrelsUiStore';

export const FOCUS_REFRESH_INTERVAL_MS = 1500;

export interface FocusRefreshOptions {
  readonly target?: Pick<Window, 'addEventListener' | 'removeEventListener'>;
  readonly now?: () => number;
  readonly store?: typeof useOstrelsUiStore;
}

/** Installs the focus listener; the answer removes it and cancels a scheduled refresh. */
export function installOstrelsFocusRefresh(options: FocusRefreshOptions = {}): () => void {
  const target = options.target ?? window;
  const now = options.now ?? Date.now;
  const store = options.store ?? useOstrelsUiStore;
  let lastRefresh = Number.NEGATIVE_INFINITY;
  let scheduled: ReturnType<typeof setTimeout> | null = null;

  const refreshNow = () => {
    const state = store.getState();
    if (!state.initialized || state.settingsLoading || state.ostrelsLoading) return;
    lastRefresh = now();
    void state.refresh();
  };

  const onFocus = () => {
    const waited = now() - lastRefresh;
    if (waited >= FOCUS_REFRESH_INTERVAL_MS) {
      refreshNow();
      return;
    }
    if (scheduled !== null) return;
    scheduled = setTimeout(() => {
      scheduled = null;
      refreshNow();
    }, FOCUS_REFRESH_INTERVAL_MS - waited);
  };

  target.addEventListener('focus', onFocus);
  return () => {
    target.removeEventListener('focus', onFocus);
    if (scheduled !== null) clearTimeout(scheduled);
    scheduled = null;
  };
}

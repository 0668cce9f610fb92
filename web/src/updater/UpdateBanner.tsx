// The update banner: the offered version, the download's progress, and the restart once ready.
// A failure that trying again cannot mend is shown for a while and then closes on its own (About
// still shows it): the banner sits over the chat's input, and the user has nothing to do there.

import { useEffect } from 'react';
import { openInBrowser } from '../ipc/shell';
import { MAKER_CHANGELOG_URL } from '../api/makerLinks';
import { updateOfferView } from './updateOffer';
import { useUpdaterStore } from './updaterStore';
import styles from './UpdateBanner.module.css';

/** How long a failure no retry can mend stays in the banner. */
export const FINAL_FAILURE_SHOWN_MS = 15_000;

export function UpdateBanner() {
  const state = useUpdaterStore();
  const finalFailure = state.error !== null && !state.retryHelps;
  useEffect(() => {
    if (!finalFailure) return undefined;
    const timer = setTimeout(() => useUpdaterStore.getState().dismissBanner(), FINAL_FAILURE_SHOWN_MS);
    return () => clearTimeout(timer);
  }, [finalFailure, state.error]);
  if (state.available === null || state.bannerDismissed) return null;
  const version = state.available.version;
  const { message, action } = updateOfferView(state, version);
  return (
    <div className={styles.banner} role="status" aria-live="polite" data-testid="update-banner">
      <span className={styles.message}>{message}</span>
      {state.variant === 'downloading' && (
        <progress className={styles.progress} aria-label={`Downloading ${version}`} max={1} value={state.progress ?? undefined} />
      )}
      {state.variant === 'available' && state.error === null && (
        <button type="button" className={styles.button} onClick={() => void openInBrowser(MAKER_CHANGELOG_URL).catch(() => undefined)}>
          What’s new
        </button>
      )}
      {action !== null && (
        <button type="button" className={styles.primary} onClick={action.run}>
          {action.label}
        </button>
      )}
      {state.variant !== 'downloading' && (
        <button type="button" className={styles.close} aria-label="Dismiss update notice" onClick={() => useUpdaterStore.getState().dismissBanner()}>
          x
        </button>
      )}
    </div>
  );
}

// The update banner: the offered version, the download's progress, and the restart once ready.

import { openInBrowser } from '../ipc/shell';
import { MAKER_CHANGELOG_URL } from '../api/makerLinks';
import { updateOfferView } from './updateOffer';
import { useUpdaterStore } from './updaterStore';
import styles from './UpdateBanner.module.css';

export function UpdateBanner() {
  const state = useUpdaterStore();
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

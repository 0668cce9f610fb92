// "Updates" in the About section: the start-up check's setting, the last check, "Check now" and,
// while an update is known, its offer (Download / Restart), also after the banner was closed.
// A program from the Microsoft Store gets its updates from the store; a build without an update
// key cannot update itself and says so.

import { useAiSettingsStore } from '../../stores/aiSettingsStore';
import { runUpdateCheck } from '../../updater/api';
import { updateOfferView } from '../../updater/api';
import { checkStatusText, useUpdaterStore } from '../../updater/api';
import styles from '../Settings.module.css';

export function UpdatesBlock() {
  const updater = useUpdaterStore();
  const checkOnStartup = useAiSettingsStore((state) => state.checkForUpdates);
  const setCheckOnStartup = useAiSettingsStore((state) => state.setCheckForUpdates);
  const checking = updater.lastCheckStatus === 'checking';
  const offer = updater.available === null ? null : updateOfferView(updater, updater.available.version);
  return (
    <div className={styles.group}>
      <h2 className={styles.groupTitle}>Updates</h2>
      {updater.channel === 'microsoft_store' ? (
        <p className={styles.hint}>Updates are delivered by Microsoft Store.</p>
      ) : updater.canUpdate === false ? (
        <p className={styles.hint} data-testid="update-unsupported">
          This build cannot update itself: it carries no update key, so it never asks for updates. Download a newer version manually.
        </p>
      ) : (
        <>
          <p className={styles.hint}>
            The check asks our server whether a newer version exists, in a single request without signing in. It sends no document content.
          </p>
          <label className={styles.check}>
            <input id="check-for-updates-toggle" type="checkbox" checked={checkOnStartup} onChange={(event) => void setCheckOnStartup(event.target.checked)} />
            Check for updates on startup
          </label>
          <div className={styles.row}>
            <span className={styles.rowLabel}>Last checked</span>
            <span data-testid="update-last-checked">{updater.lastCheckedAt === null ? 'Never' : new Date(updater.lastCheckedAt).toLocaleString()}</span>
          </div>
          <div className={styles.row}>
            <span className={styles.rowLabel}>Status</span>
            <span data-testid="update-status">{checkStatusText(updater)}</span>
          </div>
          {offer !== null && (
            <div className={styles.row} data-testid="update-offer">
              <span className={styles.rowLabel}>{offer.message}</span>
              {offer.action !== null && (
                <button type="button" className={styles.button} onClick={offer.action.run}>
                  {offer.action.label}
                </button>
              )}
            </div>
          )}
          <div>
            <button type="button" className={styles.button} disabled={checking || updater.variant === 'downloading'} onClick={() => void runUpdateCheck()}>
              {checking ? 'Checking…' : 'Check now'}
            </button>
          </div>
        </>
      )}
    </div>
  );
}

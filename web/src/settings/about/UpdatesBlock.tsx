// "Updates" in the About section: the start-up check's setting, the last check and "Check now".
// A program from the Microsoft Store gets its updates from the store.

import { useAiSettingsStore } from '../aiSettingsStore';
import { runUpdateCheck } from '../../updater/updateActions';
import { checkStatusText, useUpdaterStore } from '../../updater/updaterStore';
import styles from '../Settings.module.css';

export function UpdatesBlock() {
  const updater = useUpdaterStore();
  const checkOnStartup = useAiSettingsStore((state) => state.checkForUpdates);
  const setCheckOnStartup = useAiSettingsStore((state) => state.setCheckForUpdates);
  const checking = updater.lastCheckStatus === 'checking';
  return (
    <div className={styles.group}>
      <h2 className={styles.groupTitle}>Updates</h2>
      {updater.channel === 'microsoft_store' ? (
        <p className={styles.hint}>Updates are delivered by Microsoft Store.</p>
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
          <div>
            <button type="button" className={styles.button} disabled={checking} onClick={() => void runUpdateCheck()}>
              {checking ? 'Checking…' : 'Check now'}
            </button>
          </div>
        </>
      )}
    </div>
  );
}

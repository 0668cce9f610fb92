// The About section: the version, the release notes of the running version, the maker's links, the
// open-source licences and the update controls.

import { useEffect, useState } from 'react';
import { system } from '../../ipc/api';
import { openInBrowser } from '../../ipc/shell';
import { openSupportForm, makeContext } from '../../support/api';
import { appVersion, useUpdaterStore } from '../../updater/api';
import styles from '../Settings.module.css';
import { MAKER_CHANGELOG_URL, MAKER_DOWNLOAD_URL, MAKER_WEBSITE_URL } from '../../api/makerLinks';
import { LicencesBlock } from './LicencesBlock';
import { MAINTENANCE_TEXT, releaseNotes, type CurrentChangelog } from './releaseNotes';
import { UpdatesBlock } from './UpdatesBlock';

const openLink = (url: string) => void openInBrowser(url).catch((error: unknown) => console.error('[about] could not open a link:', error));

export function AboutSection() {
  const [version, setVersion] = useState<string | null>(null);
  const [changelog, setChangelog] = useState<CurrentChangelog | null>(null);
  const channel = useUpdaterStore((state) => state.channel);

  useEffect(() => {
    let alive = true;
    appVersion().then(
      (answer) => alive && setVersion(answer),
      (error: unknown) => console.error('[about] the application version could not be read:', error),
    );
    system.getCurrentChangelog().then(
      (answer) => alive && setChangelog(answer as CurrentChangelog),
      (error: unknown) => console.error('[changelog] get_current_changelog failed:', error),
    );
    return () => {
      alive = false;
    };
  }, []);

  const notes = releaseNotes(changelog, version);
  return (
    <div>
      <div className={styles.group}>
        <h2 className={styles.groupTitle}>Ostrel</h2>
        <div className={styles.row}>
          <span className={styles.rowLabel}>Version</span>
          <span data-testid="about-version">{version ?? '—'}</span>
        </div>
      </div>

      {notes !== null && (
        <div className={styles.group} data-testid="about-release-notes">
          <h2 className={styles.groupTitle}>{`What’s new in ${notes.version}`}</h2>
          {notes.kind === 'maintenance' ? (
            <p className={styles.hint}>{MAINTENANCE_TEXT}</p>
          ) : (
            notes.groups.map((group) => (
              <div key={group.label}>
                <h3 className={styles.label}>{group.label}</h3>
                <ul>
                  {group.texts.map((text, index) => (
                    <li key={index} className={styles.hint}>
                      {text}
                    </li>
                  ))}
                </ul>
              </div>
            ))
          )}
          <a href={MAKER_CHANGELOG_URL} className={styles.link} aria-label="Full changelog (opens in browser)" onClick={(event) => (event.preventDefault(), openLink(MAKER_CHANGELOG_URL))}>
            Full changelog ↗
          </a>
        </div>
      )}

      <div className={styles.group}>
        <h2 className={styles.groupTitle}>Links</h2>
        <div className={styles.row}>
          <span className={styles.rowLabel}>Website</span>
          <a href={MAKER_WEBSITE_URL} className={styles.link} onClick={(event) => (event.preventDefault(), openLink(MAKER_WEBSITE_URL))}>
            {MAKER_WEBSITE_URL.replace('https://', '')}
          </a>
        </div>
        {channel === 'direct' && (
          <div className={styles.row}>
            <span className={styles.rowLabel}>Download manually</span>
            <a href={MAKER_DOWNLOAD_URL} className={styles.link} onClick={(event) => (event.preventDefault(), openLink(MAKER_DOWNLOAD_URL))}>
              {MAKER_DOWNLOAD_URL.replace('https://', '')}
            </a>
          </div>
        )}
        <div className={styles.row}>
          <span className={styles.rowLabel}>Support</span>
          <button type="button" className={styles.link} onClick={() => openSupportForm({ context: makeContext('settings') })}>
            Report a problem or send feedback
          </button>
        </div>
      </div>

      <LicencesBlock />
      <UpdatesBlock />
    </div>
  );
}
